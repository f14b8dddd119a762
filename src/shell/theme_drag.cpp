#include "shell/theme_drag.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWidget>
#include <cstdio>


#include "playback/engine.h"
#include "themefile/theme_file.h"

namespace {

constexpr int kPasses = 2;
constexpr int kExportTimeoutMs = 10000;

// Window thread. The user's folder of dragged files, reused: a theme's file replaces the one
// dragged before under its name, so that the folder never holds more than one per theme. It lies
// in the user's own cache folder, not in the shared temporary folder, where another user could
// have made a folder of that name first.
QString DragFolder() {
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
        QStringLiteral("/sorvanta/drag");
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    return folder;
}

// The cell's events: a press with Ctrl is held back from the cell, a move beyond the drag
// distance with the button down starts the drag, and a release without one gives the cell its
// press after all, so that a Ctrl+click still opens a theme as a click does. Window thread.
class ThemeDrag final : public QObject {
  public:
    ThemeDrag(QWidget* cell, Engine& engine) : QObject(cell), cell_(cell), engine_(engine) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != cell_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                const auto* press = static_cast<QMouseEvent*>(event);
                if (replaying_ || press->button() != Qt::LeftButton ||
                    !(press->modifiers() & Qt::ControlModifier)) {
                    return false;
                }
                pressedAt_ = press->position().toPoint();
                pressed_ = true;
                return true;
            }
            case QEvent::MouseMove: {
                const auto* move = static_cast<QMouseEvent*>(event);
                if (!pressed_ || !(move->buttons() & Qt::LeftButton)) return false;
                if ((move->position().toPoint() - pressedAt_).manhattanLength() <
                    QApplication::startDragDistance()) {
                    return true;
                }
                pressed_ = false;
                StartDrag();
                return true;
            }
            case QEvent::MouseButtonRelease: {
                if (!pressed_) return false;
                pressed_ = false;
                const auto* release = static_cast<QMouseEvent*>(event);
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(pressedAt_),
                                  release->globalPosition(), Qt::LeftButton, Qt::LeftButton,
                                  release->modifiers());
                replaying_ = true;
                QApplication::sendEvent(cell_, &press);
                replaying_ = false;
                return false;
            }
            default:
                return false;
        }
    }

  private:
    void StartDrag() {
        std::string error;
        const QString path = ThemeMidiForDrag(engine_, ExportToolPath(), error);
        if (path.isEmpty()) {
            std::fprintf(stderr, "sorvanta: no .mid to drag: %s\n", error.c_str());
            return;
        }
        auto* drag = new QDrag(cell_);
        drag->setMimeData(ThemeDragData(path));
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

    QWidget* cell_;
    Engine& engine_;
    QPoint pressedAt_;
    bool pressed_ = false;
    bool replaying_ = false;  // the held-back press, given to the cell after all
};

}  // namespace

QString ExportToolPath() {
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& path : {here + QStringLiteral("/sorvanta-export"),
                                here + QStringLiteral("/export/sorvanta-export")}) {
        if (QFileInfo(path).isExecutable()) return path;
    }
    return QStandardPaths::findExecutable(QStringLiteral("sorvanta-export"));
}

QString ThemeMidiForDrag(const Engine& engine, const QString& tool, std::string& error) {
    if (tool.isEmpty()) {
        error = "sorvanta-export was not found";
        return {};
    }
    const QString folder = DragFolder();
    const std::string_view name = engine.themeName.view();
    const QString base = name.empty()
                             ? QStringLiteral("Sorvanta")
                             : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QString theme = folder + QStringLiteral("/") + base + QStringLiteral(".txt");
    const QString midi = folder + QStringLiteral("/") + base + QStringLiteral(".mid");
    if (!WriteThemeFile(engine.doc, QFile::encodeName(theme).toStdString(), &error)) return {};
    QProcess run;
    run.start(tool, {TextToInt(engine.doc.arpeggio) != 0 ? QStringLiteral("--arpeggio")
                                                          : QStringLiteral("--block"),
                     QStringLiteral("--loops"), QString::number(kPasses), theme, midi});
    const bool finished = run.waitForFinished(kExportTimeoutMs);
    QFile::remove(theme);
    if (!finished || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        if (!finished) run.kill();
        error = QString::fromLocal8Bit(run.readAllStandardError()).trimmed().toStdString();
        if (error.empty()) error = "sorvanta-export did not finish";
        return {};
    }
    return midi;
}

QMimeData* ThemeDragData(const QString& midiPath) {
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(midiPath)});
    return data;
}

void InstallThemeDrag(QWidget* themeCell, Engine& engine) {
    themeCell->installEventFilter(new ThemeDrag(themeCell, engine));
}
