// The reference the window program's start-up and memory are measured against: an empty Qt 6
// main window of the same size, linked with nothing but Qt's widgets.
//
//   bench-empty_window          shows the window until it is closed or killed
//   bench-empty_window --text   the same with one label of Japanese text: what drawing any text
//                               adds (fontconfig's set-up and a Japanese face)
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <cstring>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Empty"));
    window.resize(850, 375);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto* label = new QLabel(QString::fromUtf8("再生 ハ長調 テーマ 120"), &window);
        label->setGeometry(20, 20, 300, 28);
    }
    window.show();
    return application.exec();
}
