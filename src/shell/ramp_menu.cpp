#include "shell/ramp_menu.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

#include "playback/engine.h"
#include "playback/ramp.h"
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
    every->setValue(ramp.everyPasses > 0 ? ramp.everyPasses : 2);
    every->setSuffix(QStringLiteral(" 回ごとに"));
    auto* step = new QSpinBox(&dialog);
    step->setRange(1, kMaxRampStep);
    step->setValue(ramp.step);
    step->setSuffix(QStringLiteral(" BPM 上げる"));
    auto* limit = new QSpinBox(&dialog);
    limit->setRange(1, kMaxRampBpm);
    limit->setValue(ramp.limit);
    limit->setSuffix(QStringLiteral(" BPM まで"));
    form->addRow(QStringLiteral("ループ:"), every);
    form->addRow(QStringLiteral("テンポ:"), step);
    form->addRow(QStringLiteral("上限:"), limit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    ramp = RampSettings{every->value(), step->value(), limit->value()};
    return true;
}

}  // namespace

ContextMenuItem RampMenuItem(Engine& engine, QWidget* owner) {
    const RampSettings ramp = RampOf(engine);
    ContextMenuItem item{"練習ランプ"};
    item.subItems.push_back({"なし", true, true, ramp.everyPasses == 0,
                             [&engine](bool) { SetRamp(engine, 0, 1, 0); }});
    item.subItems.push_back({"設定…", true, true, ramp.everyPasses > 0, [&engine, owner](bool) {
                                 RampSettings chosen = RampOf(engine);
                                 if (AskRamp(owner, chosen))
                                     SetRamp(engine, chosen.everyPasses, chosen.step, chosen.limit);
                             }});
    return item;
}

RampTempoView::RampTempoView(const Engine& engine, CellLabel* tempoCell,
                             std::function<void()> refresh, QObject* parent)
    : QObject(parent), engine_(engine), tempoCell_(tempoCell), refresh_(std::move(refresh)) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &RampTempoView::Update);
    poll_.start();
}

void RampTempoView::Update() {
    const int shown = RampTempoShown(engine_).value_or(0);
    if (shown == shown_) return;
    shown_ = shown;
    if (shown > 0) {
        tempoCell_->setText(QString::number(shown));
    } else {
        refresh_();  // the theme's own tempo again
    }
}
