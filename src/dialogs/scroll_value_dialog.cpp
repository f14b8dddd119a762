#include "dialogs/scroll_value_dialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>

#include "dialogs/dialogs.h"

namespace {

std::string_view StoredTempo(const ThemeDocument& doc, Part) {
    return doc.bpm.view();
}
std::string_view StoredVelocity(const ThemeDocument& doc, Part part) {
    return VelocityTextOf(doc, part).view();
}

}  // namespace

const ScrollDialogKind kTempoScroll{kTempoTemplate,  kTempoScale, kTempoOk,    kTempoCancel,
                                    kTempoScrollBar, kTempoLabel, StoredTempo, DialogEdit::Tempo};
const ScrollDialogKind kVelocityScroll{kVelocityTemplate, kVelocityScale,      kVelocityOk,
                                       kVelocityCancel,   kVelocityScrollBar,  kVelocityLabel,
                                       StoredVelocity,    DialogEdit::Velocity};

std::optional<ScrollRequest> RequestForSliderAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return ScrollRequest::LineLeft;
        case QAbstractSlider::SliderSingleStepAdd:
            return ScrollRequest::LineRight;
        case QAbstractSlider::SliderPageStepSub:
            return ScrollRequest::PageLeft;
        case QAbstractSlider::SliderPageStepAdd:
            return ScrollRequest::PageRight;
        case QAbstractSlider::SliderMove:
            return ScrollRequest::ThumbTrack;
        case QAbstractSlider::SliderToMinimum:
            return ScrollRequest::LeftEnd;
        case QAbstractSlider::SliderToMaximum:
            return ScrollRequest::RightEnd;
        default:
            return std::nullopt;
    }
}

ScrollValueDialog::ScrollValueDialog(const DialogContext& context, const ScrollDialogKind& kind,
                                     Part part)
    : TemplateDialog(kind.dialogTemplate, context.owner), kind_(kind), part_(part) {
    bar_ = qobject_cast<QScrollBar*>(control(kind_.scrollBarId));
    label_ = qobject_cast<QLabel*>(control(kind_.labelId));

    bar_->setRange(0, kind_.scale.maximum);
    bar_->setSingleStep(1);
    // The steps are the dialog's own; a zero page keeps the thumb at its smallest, as the
    // value is not a view onto a page of anything.
    bar_->setPageStep(0);
    const std::string_view stored = kind_.storedText(context.doc, part_);
    working_ = TextToInt(stored);
    bar_->setValue(working_);  // the bar clamps; the working value stays as read
    label_->setText(QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size())));

    // The bar has moved its slider position by its own step when the action arrives; the
    // dialog replaces that by the position of its own working value before the bar settles.
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (const std::optional<ScrollRequest> request = RequestForSliderAction(action)) {
            handleRequest(*request);
        }
    });
    connect(bar_, &QAbstractSlider::sliderReleased, this,
            [this] { handleRequest(ScrollRequest::ThumbPosition); });
    connect(button(kind_.okId), &QAbstractButton::clicked, this, &ScrollValueDialog::confirm);
    connect(button(kind_.cancelId), &QAbstractButton::clicked, this, &ScrollValueDialog::cancel);
}

void ScrollValueDialog::handleRequest(ScrollRequest request) {
    working_ = ApplyScrollRequest(kind_.scale, working_, request, bar_->sliderPosition());
    refresh();
}

void ScrollValueDialog::refresh() {
    working_ = BringIntoScale(kind_.scale, working_);
    bar_->setSliderPosition(working_);
    label_->setText(QString::number(working_));
}

void ScrollValueDialog::confirm() {
    // A value still outside the scale (a stored one never scrolled) is brought into it first.
    refresh();
    DialogChoice chosen;
    chosen.edit = kind_.edit;
    chosen.part = part_;
    chosen.value = working_;
    confirmWith(chosen);
}

void ScrollValueDialog::cancel() {
    done(QDialog::Rejected);
}

std::optional<DialogChoice> RunTempoDialog(const DialogContext& context) {
    ScrollValueDialog dialog(context, kTempoScroll, Part::Bass);
    dialog.exec();
    return dialog.choice();
}

std::optional<DialogChoice> RunVelocityDialog(const DialogContext& context, Part part) {
    ScrollValueDialog dialog(context, kVelocityScroll, part);
    dialog.exec();
    return dialog.choice();
}
