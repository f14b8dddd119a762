/*
 * Offers chord progressions for a recorded take, lets the user listen to them and hands the chosen
 * one back as a document. HarmoniseTakeCommand fetches the take, asks for proposals and shows them
 * in a modal dialog, where a listen button replaces the running audition and an apply button
 * stores its document and closes the dialog. The audition runs on a single-shot timer:
 * ContinueListening plays what is due, then arms the timer for the next step. The caller gets the
 * choice only after the dialog has closed and the listening has stopped.
 */
#include "shell/harmonise_window.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "playback/engine.h"
#include "playback/take_audition.h"
#include "playback/take_export.h"
#include "playback/take_melody.h"
#include "rules/display_texts.h"
#include "rules/proposal_names.h"

namespace {

// Window thread. The one audition that sounds, played from a timer of the window.
struct Listening {
    Audition audition;
    // Restarted with each audition, so its reading is the position within the one that sounds.
    QElapsedTimer clock;
    QTimer timer;
    // True from the press of a listen button until the audition ends or is stopped.
    bool running = false;
};

// Window thread: ends the listening, its timer and what it plays.
void StopListening(Engine& engine, Listening& listening) {
    // Stopped first, as a pending timeout would otherwise carry on with the stopped audition.
    listening.timer.stop();
    if (listening.running) StopAudition(engine, listening.audition);
    listening.running = false;
}

// Window thread. Sends what is due and waits for the next step.
void ContinueListening(Engine& engine, Listening& listening) {
    const double elapsed = static_cast<double>(listening.clock.nsecsElapsed()) / 1e6;
    const double next = PlayAudition(engine, listening.audition, elapsed);
    // A negative time means that no step is left; the single-shot timer is simply not started
    // again.
    if (next < 0) {
        listening.running = false;
        return;
    }
    // Both times count in milliseconds from the audition's start: a step at 500 with 480.4 elapsed
    // waits 19.6, cut to 19. A step already overdue waits 0.
    listening.timer.start(static_cast<int>(std::max(0.0, next - elapsed)));
}

}  // namespace

std::vector<ContextMenuItem> HarmoniseMenuItems(
    Engine& engine, QWidget* owner, std::function<void(const ThemeDocument& chosen)> apply) {
    if (engine.takes == nullptr) return {};
    // Without a take the item is still shown, but disabled.
    const bool hasTake = !ListTakes(*engine.takes, MonotonicNowNs()).empty();
    return {{"演奏に和音を付ける…", hasTake, false, false,
             [&engine, owner, apply](bool) { HarmoniseTakeCommand(engine, owner, 0, apply); }}};
}

void HarmoniseTakeCommand(Engine& engine, QWidget* owner, int index,
                          const std::function<void(const ThemeDocument& chosen)>& apply) {
    if (engine.takes == nullptr) return;
    const QString caption = QStringLiteral("演奏に和音を付ける");
    Take take;
    TakeMelody melody;
    std::vector<KeyProposals> groups;
    // The take is looked up again now, so this can fail although the menu item was enabled when it
    // was built.
    if (!TakeAt(*engine.takes, index, MonotonicNowNs(), take)) {
        QMessageBox::information(owner, caption, QStringLiteral("演奏がありません。"));
        return;
    }
    if (!ProposeForTake(take, engine.doc, melody, groups)) {
        QMessageBox::information(owner, caption,
                                 QStringLiteral("この演奏では何も弾かれていません。"));
        return;
    }

    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* columns = new QHBoxLayout(&dialog);
    // The lambdas below refer to locals of this function, which works because exec() keeps it
    // running for as long as the dialog is open.
    Listening listening;
    listening.timer.setSingleShot(true);
    QObject::connect(&listening.timer, &QTimer::timeout,
                     [&] { ContinueListening(engine, listening); });
    // Stays empty when the dialog is closed without applying a proposal.
    std::optional<ThemeDocument> chosen;
    for (const KeyProposals& group : groups) {
        const QString heading = QString::fromUtf8(KeyName(group.key)) +
                                (group.themeKey ? QStringLiteral("（テーマの調）")
                                                : QStringLiteral("（演奏から見つけた調）"));
        auto* box = new QGroupBox(heading);
        auto* grid = new QGridLayout(box);
        int row = 0;
        for (const HarmonyProposal& proposal : group.proposals) {
            auto* names = new QLabel(QString::fromStdString(
                ProgressionNamesText(proposal.codes, group.key, engine.doc, engine.frame)));
            auto* listen = new QPushButton(QStringLiteral("聴く"));
            auto* take = new QPushButton(QStringLiteral("適用"));
            grid->addWidget(new QLabel(QString::number(row + 1)), row, 0, Qt::AlignTop);
            grid->addWidget(names, row, 1);
            grid->addWidget(listen, row, 2, Qt::AlignTop);
            grid->addWidget(take, row, 3, Qt::AlignTop);
            // Copied into both buttons' lambdas, so they do not depend on the loop's variables.
            const ThemeDocument doc = ProposalDocument(engine.doc, group, proposal);
            QObject::connect(listen, &QPushButton::clicked, [&engine, &listening, doc, &melody] {
                // The old audition has to be stopped before it is overwritten, since stopping
                // needs its state.
                StopListening(engine, listening);
                std::array<std::string, kSlotCount> codes;
                for (int p = 0; p < kSlotCount; ++p) codes[p] = SlotText(doc, p).c_str();
                listening.audition = MakeAudition(melody, doc, engine.frame, codes);
                // Set before the first step, because ContinueListening clears it again if nothing
                // is left to play.
                listening.running = true;
                listening.clock.start();
                ContinueListening(engine, listening);
            });
            QObject::connect(take, &QPushButton::clicked, [&dialog, &chosen, doc] {
                chosen = doc;
                dialog.accept();
            });
            ++row;
        }
        columns->addWidget(box);
    }
    auto* close = new QPushButton(QStringLiteral("閉じる"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    columns->addWidget(close, 0, Qt::AlignBottom);
    dialog.exec();
    // Reached however the dialog was closed, so an audition still sounding ends before the choice
    // is applied.
    StopListening(engine, listening);
    if (chosen) apply(*chosen);
}
