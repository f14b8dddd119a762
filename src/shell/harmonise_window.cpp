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

#include "harmony/melody_harmonise.h"
#include "playback/engine.h"
#include "playback/take_audition.h"
#include "playback/take_export.h"
#include "playback/take_melody.h"
#include "rules/display_texts.h"
#include "rules/proposal_names.h"

namespace {

// The proposals of one key.
struct KeyProposals {
    int key = 0;
    bool themeKey = false;
    std::vector<HarmonyProposal> proposals;
};

// Window thread. The one audition that sounds, played from a timer of the window.
struct Listening {
    Audition audition;
    QElapsedTimer clock;
    QTimer timer;
    bool running = false;
};

// Window thread.
void StopListening(Engine& engine, Listening& listening) {
    listening.timer.stop();
    if (listening.running) StopAudition(engine, listening.audition);
    listening.running = false;
}

// Window thread. Sends what is due and waits for the next step.
void ContinueListening(Engine& engine, Listening& listening) {
    const double elapsed = static_cast<double>(listening.clock.nsecsElapsed()) / 1e6;
    const double next = PlayAudition(engine, listening.audition, elapsed);
    if (next < 0) {
        listening.running = false;
        return;
    }
    listening.timer.start(static_cast<int>(std::max(0.0, next - elapsed)));
}

// Window thread. The document with the key and codes of a proposal.
ThemeDocument ChosenDocument(const ThemeDocument& doc, const KeyProposals& group,
                             const HarmonyProposal& proposal) {
    ThemeDocument chosen = doc;
    if (!group.themeKey) WriteNumber(chosen.key, group.key);  // the theme's own text stays
    for (int p = 0; p < kSlotCount; ++p) SlotText(chosen, p).set(proposal.codes[p]);
    return chosen;
}

}  // namespace

std::vector<ContextMenuItem> HarmoniseMenuItems(
    Engine& engine, QWidget* owner, std::function<void(const ThemeDocument& chosen)> apply) {
    if (engine.takes == nullptr) return {};
    const bool hasTake = !ListTakes(*engine.takes, MonotonicNowNs()).empty();
    return {{"演奏に和音を付ける…", hasTake, false, false,
             [&engine, owner, apply](bool) { HarmoniseTakeCommand(engine, owner, apply); }}};
}

void HarmoniseTakeCommand(Engine& engine, QWidget* owner,
                          const std::function<void(const ThemeDocument& chosen)>& apply) {
    if (engine.takes == nullptr) return;
    const QString caption = QStringLiteral("演奏に和音を付ける");
    Take take;
    TakeMelody melody;
    if (!TakeAt(*engine.takes, 0, MonotonicNowNs(), take)) {
        QMessageBox::information(owner, caption, QStringLiteral("演奏がありません。"));
        return;
    }
    if (!TakeMelodyOf(take, melody)) {
        QMessageBox::information(owner, caption,
                                 QStringLiteral("この演奏では何も弾かれていません。"));
        return;
    }
    const MelodySlots folded =
        FoldMelody(melody.notes, BeatsPerSlot(melody.meter, melody.arpeggio));
    int themeKey = TextToInt(engine.doc.key);
    if (themeKey < 0 || themeKey > 23) themeKey = 0;
    std::vector<KeyProposals> groups{{themeKey, true, {}}};
    const int found = FindMelodyKey(folded, themeKey);
    if (found != themeKey) groups.push_back({found, false, {}});
    for (KeyProposals& group : groups)
        group.proposals = Harmonise(BuildHarmoniser(group.key), folded);

    QDialog dialog(owner);
    dialog.setWindowTitle(caption);
    auto* columns = new QHBoxLayout(&dialog);
    Listening listening;
    listening.timer.setSingleShot(true);
    QObject::connect(&listening.timer, &QTimer::timeout,
                     [&] { ContinueListening(engine, listening); });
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
            const ThemeDocument doc = ChosenDocument(engine.doc, group, proposal);
            QObject::connect(listen, &QPushButton::clicked, [&engine, &listening, doc, &melody] {
                StopListening(engine, listening);
                std::array<std::string, kSlotCount> codes;
                for (int p = 0; p < kSlotCount; ++p) codes[p] = SlotText(doc, p).c_str();
                listening.audition = MakeAudition(melody, doc, engine.frame, codes);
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
    StopListening(engine, listening);
    if (chosen) apply(*chosen);
}
