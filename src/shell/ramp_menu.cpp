/*
 * Offers the practice ramp as a submenu and shows its running values in the main window's tempo
 * and key cells. A menu choice goes straight to the engine through SetRamp, either switching the
 * ramp off or passing on what the dialog returned. The view shares only the engine with the menu:
 * a timer polls the shown tempo and key, and the cells are rewritten when either differs from the
 * last poll.
 */
#include "shell/ramp_menu.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include "playback/engine.h"
#include "playback/ramp.h"
#include "rules/display_texts.h"
#include "widgets/cell_label.h"

namespace {

// Often enough for a tempo that changes at most once a pass.
constexpr int kPollMs = 100;

// Window thread. Asks for the three numbers; false on Cancel.
bool AskRamp(QWidget* owner, RampSettings& ramp) {
    QDialog dialog(owner);
    dialog.setWindowTitle(QStringLiteral("練習ランプ"));
    auto* form = new QFormLayout(&dialog);
    auto* every = new QSpinBox(&dialog);
    every->setRange(1, kMaxRampPasses);
    // A ramp that is off has 0 passes, below the box's minimum of 1, so the dialog then proposes
    // 2.
    every->setValue(ramp.everyPasses > 0 ? ramp.everyPasses : 2);
    every->setSuffix(QStringLiteral(" 回ごとに"));
    auto* step = new QSpinBox(&dialog);
    step->setRange(0, kMaxRampStep);
    step->setValue(ramp.step);
    step->setSuffix(QStringLiteral(" BPM 上げる"));
    auto* limit = new QSpinBox(&dialog);
    limit->setRange(1, kMaxRampBpm);
    limit->setValue(ramp.limit);
    limit->setSuffix(QStringLiteral(" BPM まで"));
    form->addRow(QStringLiteral("ループ:"), every);
    form->addRow(QStringLiteral("テンポ:"), step);
    form->addRow(QStringLiteral("上限:"), limit);
    auto* key = new QComboBox(&dialog);
    key->addItems({QStringLiteral("そのまま"), QStringLiteral("5 度上へ"), QStringLiteral("半音上へ")});
    // The index is cast to and from RampKeyMove, so the order of the entries must match the
    // enumerator values.
    key->setCurrentIndex(static_cast<int>(ramp.keyMove));
    form->addRow(QStringLiteral("調:"), key);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Cancel leaves the caller's settings untouched.
    if (dialog.exec() != QDialog::Accepted) return false;
    ramp = RampSettings{every->value(), step->value(), limit->value(),
                        static_cast<RampKeyMove>(key->currentIndex())};
    return true;
}

}  // namespace

ContextMenuItem RampMenuItem(Engine& engine, QWidget* owner) {
    const RampSettings ramp = RampOf(engine);
    ContextMenuItem item{"練習ランプ"};
    item.subItems.push_back({"なし", true, true, ramp.everyPasses == 0,
                             [&engine](bool) { SetRamp(engine, 0, 1, 0); }});
    item.subItems.push_back({"設定…", true, true, ramp.everyPasses > 0, [&engine, owner](bool) {
                                 // Read again when chosen, so the dialog starts from the settings
                                 // of that moment, not those the check marks were built from.
                                 RampSettings chosen = RampOf(engine);
                                 if (AskRamp(owner, chosen))
                                     SetRamp(engine, chosen.everyPasses, chosen.step, chosen.limit,
                                             chosen.keyMove);
                             }});
    return item;
}

RampTempoView::RampTempoView(const Engine& engine, CellLabel* tempoCell, CellLabel* keyCell,
                             std::function<void()> refresh, QObject* parent)
    : QObject(parent),
      engine_(engine),
      tempoCell_(tempoCell),
      keyCell_(keyCell),
      refresh_(std::move(refresh)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &RampTempoView::Update);
    poll_.start();
}

void RampTempoView::Update() {
    // 0 stands for no ramp tempo and -1 for no ramp key, because key 0 is a valid one.
    const int bpm = RampTempoShown(engine_).value_or(0);
    const int key = RampKeyShown(engine_).value_or(-1);
    if (bpm == shownBpm_ && key == shownKey_) return;
    // Must be worked out before the old values are overwritten: 120 followed by 0 means the ramp's
    // tempo has ended.
    const bool back = (shownBpm_ > 0 && bpm == 0) || (shownKey_ >= 0 && key < 0);
    shownBpm_ = bpm;
    shownKey_ = key;
    // The refresh comes before the writes below: if only the key ended, the ramp's tempo is put
    // back over the refreshed text.
    if (back) refresh_();  // the theme's own tempo and key again
    if (bpm > 0) tempoCell_->setText(QString::number(bpm));
    if (const char* name = key >= 0 ? KeyName(key) : nullptr) keyCell_->setText(QString::fromUtf8(name));
}
