// The chart module's entry (chord_chart_pdf.h): the only code of sorvanta-export that links QtGui,
// loaded by the tool for --chart alone.
#include <QGuiApplication>
#include <QtGlobal>

#include <cstdio>

#include "widgets/chord_chart_pdf.h"
#include "widgets/fonts.h"

namespace {

// The tool says one line on standard error only for a problem; Qt's notes (a runtime folder it
// makes up for itself) are none of the user's business.
void DropQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "sorvanta-export: %s\n", qPrintable(message));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int SorvantaChordChartPdf(
    const ChordChart* chart, std::string* pdf, std::string* error) {
    // No display is needed: the page is drawn off screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(DropQtMessage);
    static int argc = 1;
    static char name[] = "sorvanta-export";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    InstallFontSubstitutions();
    QByteArray bytes;
    if (!ChordChartPdf(*chart, bytes, *error)) return 0;
    pdf->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return 1;
}
