#include "dialogs/chord_dialog.h"

#include <QAbstractButton>

#include "dialogs/dialogs.h"

ChordDialog::ChordDialog(const DialogContext& context, int slotCode)
    : TemplateDialog(kChordTemplate, context.owner), slotCode_(slotCode) {
    const ChordSelection initial = InitialChordSelection(context.doc, slotCode_);
    checkRadio(initial.relatedRadio);
    checkRadio(initial.degreeRadio);
    checkRadio(initial.inversionRadio);
    connect(button(kChordOk), &QAbstractButton::clicked, this, &ChordDialog::confirm);
    connect(button(kChordCancel), &QAbstractButton::clicked, this, &ChordDialog::cancel);
}

ChordSelection ChordDialog::selection() const {
    ChordSelection chosen;
    chosen.relatedRadio = checkedRadioInGroupOf(kFirstRelatedRadio);
    chosen.degreeRadio = checkedRadioInGroupOf(kFirstTriadRadio);
    chosen.inversionRadio = checkedRadioInGroupOf(kFirstInversionRadio);
    chosen.clear = checkedRadioInGroupOf(kClearRadio) == kClearRadio;
    return chosen;
}

void ChordDialog::confirm() {
    DialogChoice chosen;
    chosen.edit = DialogEdit::Chord;
    chosen.slotCode = slotCode_;
    chosen.code.set(BuildChordCode(selection()).c_str());
    confirmWith(chosen);
}

void ChordDialog::cancel() {
    done(QDialog::Rejected);
}

std::optional<DialogChoice> RunChordDialog(const DialogContext& context, int slotCode) {
    ChordDialog dialog(context, slotCode);
    dialog.exec();
    return dialog.choice();
}
