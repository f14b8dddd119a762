#include "dialogs/chord_dialog.h"

#include <QAbstractButton>

#include "dialogs/dialogs.h"

ChordDialog::ChordDialog(const DialogContext& context, int slotCode)
    : TemplateDialog(kChordTemplate, context.owner), context_(context), slotCode_(slotCode) {
    const ChordSelection initial = InitialChordSelection(context.doc, slotCode_);
    checkRadio(initial.relatedRadio);
    checkRadio(initial.degreeRadio);
    checkRadio(initial.inversionRadio);
    // Connected after the opening selection, which plays nothing.
    for (const DialogControl& entry : kChordTemplate.controls) {
        if (entry.kind != DialogControlKind::Radio) continue;
        connect(button(entry.id), &QAbstractButton::toggled, this, [this](bool checked) {
            if (checked) selectionChanged();
        });
    }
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

void ChordDialog::selectionChanged() {
    const ChordSelection chosen = selection();
    const bool complete = !chosen.clear && chosen.relatedRadio != 0 && chosen.degreeRadio != 0 &&
                          chosen.inversionRadio != 0;
    if (complete && context_.preview.chord) {
        context_.preview.chord(BuildChordCode(chosen).view());
    } else if (context_.preview.release) {
        context_.preview.release();
    }
}

void ChordDialog::hideEvent(QHideEvent* event) {
    if (context_.preview.release) context_.preview.release();
    TemplateDialog::hideEvent(event);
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
