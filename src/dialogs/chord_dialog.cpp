#include "dialogs/chord_dialog.h"

#include <QAbstractButton>

#include "dialogs/dialogs.h"
#include "playback/edits.h"
#include "playback/engine.h"

ChordDialog::ChordDialog(DialogContext& context, int slotCode)
    : TemplateDialog(kChordTemplate, context.owner), context_(context), slotCode_(slotCode) {
    const ChordSelection initial = InitialChordSelection(context_.engine.doc, slotCode_);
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
    const BuiltChordCode code = BuildChordCode(selection());
    ApplyChordCode(context_.engine, slotCode_, code.c_str());
    RefreshOwnerDisplay(context_);
    done(QDialog::Accepted);
}

void ChordDialog::cancel() {
    done(QDialog::Rejected);
}

void RunChordDialog(DialogContext& context, int slotCode) {
    ChordDialog dialog(context, slotCode);
    dialog.exec();
}
