#include "dialogs/choice_dialog.h"

#include <QAbstractButton>

#include "dialogs/dialogs.h"
#include "playback/edits.h"
#include "playback/engine.h"

namespace {

// Any thread.
const FieldText& StoredKey(const ThemeDocument& doc) {
    return doc.key;
}
const FieldText& StoredMeter(const ThemeDocument& doc) {
    return doc.meter;
}
const FieldText& StoredRangeNote(const ThemeDocument& doc) {
    return doc.rangeNote;
}

// Window thread.
void KeyChosen(DialogContext& context, std::optional<int> key) {
    ApplyKey(context.engine, key);
}
void MeterChosen(DialogContext& context, std::optional<int> meter) {
    ApplyMeter(context.engine, meter, ArpeggioChecked(context));
}
void RangeNoteChosen(DialogContext& context, std::optional<int> rangeNote) {
    ApplyRangeNote(context.engine, rangeNote);
}

}  // namespace

const ChoiceDialogKind kKeyChoice{kKeyTemplate, KeyRadios, kKeyOk,
                                  kKeyCancel,   StoredKey, KeyChosen};
const ChoiceDialogKind kMeterChoice{kMeterTemplate, MeterRadios, kMeterOk,
                                    kMeterCancel,   StoredMeter, MeterChosen};
const ChoiceDialogKind kRangeChoice{kRangeTemplate, RangeRadios,     kRangeOk,
                                    kRangeCancel,   StoredRangeNote, RangeNoteChosen};

ChoiceDialog::ChoiceDialog(DialogContext& context, const ChoiceDialogKind& kind)
    : TemplateDialog(kind.dialogTemplate, context.owner), context_(context), kind_(kind) {
    const int stored = TextToInt(kind_.storedField(context_.engine.doc));
    checkRadio(RadioForValue(kind_.radios(), stored));
    connect(button(kind_.okId), &QAbstractButton::clicked, this, &ChoiceDialog::confirm);
    connect(button(kind_.cancelId), &QAbstractButton::clicked, this, &ChoiceDialog::cancel);
}

std::optional<int> ChoiceDialog::chosenValue() const {
    // All radios of these dialogs form one group.
    const int checked = checkedRadioInGroupOf(kind_.radios().front().radio);
    return ValueForRadio(kind_.radios(), checked);
}

void ChoiceDialog::confirm() {
    kind_.apply(context_, chosenValue());
    RefreshOwnerDisplay(context_);
    done(QDialog::Accepted);
}

void ChoiceDialog::cancel() {
    done(QDialog::Rejected);
}

void RunKeyDialog(DialogContext& context) {
    ChoiceDialog dialog(context, kKeyChoice);
    dialog.exec();
}

void RunMeterDialog(DialogContext& context) {
    ChoiceDialog dialog(context, kMeterChoice);
    dialog.exec();
}

void RunRangeDialog(DialogContext& context) {
    ChoiceDialog dialog(context, kRangeChoice);
    dialog.exec();
}
