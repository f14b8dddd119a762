// The reference the window program's start-up and memory are measured against: an empty Qt 6
// main window of the same size, linked with nothing but Qt's widgets.
//
//   bench-empty_window        shows the window until it is closed or killed
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(850, 375);
    window.show();
    return application.exec();
}
