/*
 * Runs three radio-button dialogs with one class: a ChoiceDialogKind supplies the template, radio
 * table, button ids, stored field and edit, so the class tells the dialogs apart only when it
 * picks a preview. A newly checked radio goes through selectionChanged to a preview callback,
 * while OK packs the checked value into the DialogChoice that the Run functions return after exec.
 * Context and kind are held by reference, so both must outlive the dialog.
 */
#include "dialogs/choice_dialog.h"

#include <QAbstractButton>

#include "dialogs/dialogs.h"

namespace {

const FieldText& StoredKey(const ThemeDocument& doc) {
    return doc.key;
}
const FieldText& StoredMeter(const ThemeDocument& doc) {
    return doc.meter;
}
const FieldText& StoredRangeNote(const ThemeDocument& doc) {
    return doc.rangeNote;
}

}  // namespace

// Filled by position: the OK and Cancel ids are both ints, so swapping them would still compile.
const ChoiceDialogKind kKeyChoice{kKeyTemplate, KeyRadios, kKeyOk,
                                  kKeyCancel,   StoredKey, DialogEdit::Key};
const ChoiceDialogKind kMeterChoice{kMeterTemplate, MeterRadios, kMeterOk,
                                    kMeterCancel,   StoredMeter, DialogEdit::Meter};
const ChoiceDialogKind kRangeChoice{kRangeTemplate, RangeRadios,     kRangeOk,
                                    kRangeCancel,   StoredRangeNote, DialogEdit::Range};

ChoiceDialog::ChoiceDialog(const DialogContext& context, const ChoiceDialogKind& kind)
    : TemplateDialog(kind.dialogTemplate, context.owner), context_(context), kind_(kind) {
    const int stored = TextToInt(kind_.storedField(context.doc));
    checkRadio(RadioForValue(kind_.radios(), stored));
    // Connected after the opening radio, which plays nothing.
    for (const RadioValue& entry : kind_.radios()) {
        // Moving the choice toggles two radios, one off and one on; reacting only to the checked
        // one gives a single preview.
        connect(button(entry.radio), &QAbstractButton::toggled, this, [this](bool checked) {
            if (checked) selectionChanged();
        });
    }
    connect(button(kind_.okId), &QAbstractButton::clicked, this, &ChoiceDialog::confirm);
    connect(button(kind_.cancelId), &QAbstractButton::clicked, this, &ChoiceDialog::cancel);
}

// Any radio of the group would serve to find the checked one; front() needs a table that is not
// empty.
std::optional<int> ChoiceDialog::chosenValue() const {
    // All radios of these dialogs form one group.
    const int checked = checkedRadioInGroupOf(kind_.radios().front().radio);
    return ValueForRadio(kind_.radios(), checked);
}

// Meter has no branch here, so its choices stay silent. Each callback is tested first because
// calling an empty std::function throws.
void ChoiceDialog::selectionChanged() {
    const std::optional<int> value = chosenValue();
    if (!value) return;
    if (kind_.edit == DialogEdit::Key && context_.preview.key) context_.preview.key(*value);
    if (kind_.edit == DialogEdit::Range && context_.preview.range) context_.preview.range(*value);
}

void ChoiceDialog::hideEvent(QHideEvent* event) {
    if (context_.preview.release) context_.preview.release();
    TemplateDialog::hideEvent(event);
}

void ChoiceDialog::confirm() {
    DialogChoice chosen;
    chosen.edit = kind_.edit;
    chosen.value = chosenValue();
    confirmWith(chosen);
}

void ChoiceDialog::cancel() {
    done(QDialog::Rejected);
}

std::optional<DialogChoice> RunKeyDialog(const DialogContext& context) {
    ChoiceDialog dialog(context, kKeyChoice);
    dialog.exec();
    return dialog.choice();
}

std::optional<DialogChoice> RunMeterDialog(const DialogContext& context) {
    ChoiceDialog dialog(context, kMeterChoice);
    dialog.exec();
    return dialog.choice();
}

std::optional<DialogChoice> RunRangeDialog(const DialogContext& context) {
    ChoiceDialog dialog(context, kRangeChoice);
    dialog.exec();
    return dialog.choice();
}
