/*
 * Builds the take items of a context menu and carries out the exports they start. TakeMenuItems
 * lists the takes once and gives each item a callback holding the take's index; the callback
 * enters one of the two export commands. A command asks for a path, hands the take to the writer
 * and reports any outcome but success. The item texts and the last export folder live in function
 * statics, so they outlast a single menu or dialog, and both commands share the folder.
 */
#include "shell/take_menu.h"

#include <QDateTime>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <array>
#include <string>

#include "playback/engine.h"
#include "playback/keys_follow.h"
#include "playback/lead_sheet.h"
#include "playback/playback_lock.h"
#include "playback/take_export.h"
#include "playback/takes.h"

namespace {

// Window thread. The texts of the earlier takes' items: the menu keeps pointers to them while it
// runs, until the next menu is built.
std::vector<std::string>& ItemTexts() {
    static std::vector<std::string> texts;
    return texts;
}

// Window thread. The folder the take dialog was last in, for this run.
QString& LastExportFolder() {
    static QString folder;
    return folder;
}

}  // namespace

std::string TakeItemText(const TakeSummary& take) {
    const QString start =
        QDateTime::fromSecsSinceEpoch(take.beginWallSeconds).toString(QStringLiteral("HH:mm:ss"));
    // Part seconds are dropped: 80999 ms gives 80 s, shown as "1:20", and 65 s gives "1:05"
    // through the two-digit padding. Minutes are not carried into hours, so 3600 s reads "60:00".
    const std::int64_t seconds = take.lengthMs / 1000;
    return QStringLiteral("%1 (%2:%3)")
        .arg(start)
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .toStdString();
}

std::vector<ContextMenuItem> TakeMenuItems(Engine& engine, QWidget* owner) {
    std::vector<ContextMenuItem> items;
    // Without a take store there are no items at all; a store with an empty list still gets the
    // fixed items, with their second field false.
    if (engine.takes == nullptr) return items;
    const std::vector<TakeSummary> takes = ListTakes(*engine.takes, MonotonicNowNs());
    items.push_back({"演奏を書き出す…", !takes.empty(), false, false,
                     [&engine, owner](bool) { ExportTakeCommand(engine, owner, 0); }});
    items.push_back({"演奏を楽譜に書き出す…", !takes.empty(), false, false,
                     [&engine, owner](bool) { ExportTakeScoreCommand(engine, owner, 0); }});
    if (KeysFollowOn(engine)) {
        items.push_back({"押した鍵盤で演奏を書き出す…", !takes.empty(), false, false,
                         [&engine, owner](bool) {
                             ExportTakeCommand(engine, owner, 0, TakeKeys::Struck);
                         }});
    }
    std::vector<std::string>& texts = ItemTexts();
    // This ends the texts of the menu built before, so items returned by an earlier call must not
    // be used after it.
    texts.clear();
    // At most size - 1 texts follow, so no push_back reallocates; a reallocation would move the
    // strings and leave the earlier c_str() pointers dangling.
    texts.reserve(takes.size());  // the items point into it
    // Starts at 1 because the fixed items above already stand for take 0.
    for (std::size_t i = 1; i < takes.size(); ++i) {
        texts.push_back(TakeItemText(takes[i]));
        const int index = static_cast<int>(i);
        items.push_back({texts.back().c_str(), true, false, false, [&engine, owner, index](bool) {
                             ExportTakeCommand(engine, owner, index);
                         }});
    }
    return items;
}

namespace {

// Window thread. Asks for a file name ending in `suffix` to write take `index` to; empty when
// there is no such take (said) or the dialog was cancelled.
QString AskTakePath(Engine& engine, QWidget* owner, int index, const QString& caption,
                    const QString& suffix) {
    // Needs a non-null `engine.takes`, which both commands check first. With 3 takes, index 2
    // passes and index 3 is refused; an empty list refuses even index 0.
    if (ListTakes(*engine.takes, MonotonicNowNs()).size() <= static_cast<std::size_t>(index)) {
        QMessageBox::information(owner, caption, QStringLiteral("書き出す演奏がありません。"));
        return {};
    }
    QFileDialog dialog(owner, caption, LastExportFolder());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.") + suffix);
    dialog.setDefaultSuffix(suffix);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Reached only after an accepted dialog, so a cancelled one leaves the remembered folder as it
    // was.
    LastExportFolder() = dialog.directory().absolutePath();
    return dialog.selectedFiles().front();
}

// Window thread. Says how an export of a take ended, unless it was written.
void ReportTakeExport(QWidget* owner, const QString& caption, TakeExportResult result,
                      const std::string& error) {
    switch (result) {
        case TakeExportResult::Written:
            break;
        case TakeExportResult::NoTake:
            QMessageBox::information(owner, caption, QStringLiteral("書き出す演奏がありません。"));
            break;
        case TakeExportResult::NoNotes:
            QMessageBox::information(owner, caption,
                                     QStringLiteral("この演奏では何も弾かれていません。"));
            break;
        case TakeExportResult::WriteFailed:
            QMessageBox::warning(owner, caption, QString::fromStdString(error));
            break;
    }
}

}  // namespace

void CurrentSlotChordNames(Engine& engine, std::span<ChordName, kSlotCount> names) {
    // Only the copy is made under the lock; the names are worked out from it afterwards, so the
    // ticks are not held up by that work.
    ResolvedSlots resolved;
    {
        const PlaybackLockHold locked(engine);  // the resolved slots are the ticks' to read
        resolved = engine.resolved;
    }
    SlotChordNames(engine.doc, engine.frame, resolved, names);
}

void ExportTakeCommand(Engine& engine, QWidget* owner, int index, TakeKeys keys) {
    if (engine.takes == nullptr) return;
    const QString caption = QStringLiteral("演奏を書き出す");
    const QString path = AskTakePath(engine, owner, index, caption, QStringLiteral("mid"));
    // An empty path covers both a missing take, which AskTakePath has already reported, and a
    // cancelled dialog, which needs no message.
    if (path.isEmpty()) return;
    std::string error;
    const TakeExportResult result = ExportTake(*engine.takes, index, MonotonicNowNs(),
                                               QFile::encodeName(path).toStdString(), error, keys);
    ReportTakeExport(owner, caption, result, error);
}

void ExportTakeScoreCommand(Engine& engine, QWidget* owner, int index) {
    if (engine.takes == nullptr) return;
    const QString caption = QStringLiteral("演奏を楽譜に書き出す");
    const QString path = AskTakePath(engine, owner, index, caption, QStringLiteral("musicxml"));
    if (path.isEmpty()) return;
    // Gathered after the dialog has closed, so the symbols are those of the slots at the time of
    // writing.
    std::array<ChordName, kSlotCount> names;
    CurrentSlotChordNames(engine, names);
    std::string error;
    const TakeExportResult result = ExportTakeMusicXml(
        *engine.takes, index, MonotonicNowNs(), names, QFile::encodeName(path).toStdString(), error);
    ReportTakeExport(owner, caption, result, error);
}
