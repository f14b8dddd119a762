/*
 * Exports the current theme's chord chart to a PDF file that the user names. The menu item just
 * calls ExportChartCommand, which asks for the path, copies the resolved slots under the playback
 * lock, builds the chart from that copy and the document, renders it in memory and then writes it.
 * A cancelled dialog ends the command before any of the later steps.
 */
#include "shell/chart_command.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <array>
#include <string>

#include "files/atomic_file.h"
#include "playback/engine.h"
#include "playback/lead_sheet.h"
#include "playback/playback_lock.h"
#include "rules/chord_chart.h"
#include "widgets/chord_chart_pdf.h"

namespace {

// Window thread: the folder the last chart went to, where the next dialog opens.
QString& LastChartFolder() {
    static QString folder;
    return folder;
}

}  // namespace

ContextMenuItem ChartMenuItem(Engine& engine, QWidget* owner) {
    // The lambda holds a reference and a pointer, so the engine and the owner must outlive the
    // item.
    return {"コード譜を書き出す…", true, false, false,
            [&engine, owner](bool) { ExportChartCommand(engine, owner); }};
}

void ExportChartCommand(Engine& engine, QWidget* owner) {
    const QString caption = QStringLiteral("コード譜を書き出す");
    QFileDialog dialog(owner, caption, LastChartFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.pdf"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Stored as soon as the dialog is accepted, so the folder is remembered even when the export
    // then fails.
    LastChartFolder() = dialog.directory().absolutePath();
    const QString path = dialog.selectedFiles().front();

    ResolvedSlots resolved;
    {
        // The lock ends with this block, so a tick waits for the copy alone and not for the
        // rendering or the file.
        const PlaybackLockHold locked(engine);  // the resolved slots are the ticks' to read
        resolved = engine.resolved;
    }
    std::array<ChordName, kSlotCount> names;
    SlotChordNames(engine.doc, engine.frame, resolved, names);
    const std::string_view title = engine.themeName.view();
    const ChordChart chart =
        BuildChordChart(engine.doc, names, TextToInt(engine.doc.arpeggio) != 0,
                        Transposition::Concert, title.empty() ? "Sorvanta" : title);
    QByteArray pdf;
    std::string error;
    // The file is written only if the rendering succeeded; both steps report through the same
    // error text.
    if (!ChordChartPdf(chart, pdf, error) ||
        !WriteFileAtomically(QFile::encodeName(path).toStdString(),
                             std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                             error)) {
        QMessageBox::warning(owner, caption, QString::fromStdString(error));
    }
}
