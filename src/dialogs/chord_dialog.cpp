#include "dialogs/chord_dialog.h"

#include <QAbstractButton>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

#include "dialogs/dialogs.h"
#include "harmony/chord_recognise.h"

namespace {

// How often the dialog looks at the keys held: often enough to follow a hand, rarely enough to
// cost nothing.
constexpr int kKeyboardLookMs = 30;

}  // namespace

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
    if (context_.preview.heldKeys) {
        // What was held before the dialog opened waits for a change.
        lastLook_ = handled_ = context_.preview.heldKeys();
        auto* look = new QTimer(this);
        connect(look, &QTimer::timeout, this, &ChordDialog::listenToKeyboard);
        look->start(kKeyboardLookMs);
    }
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

void ChordDialog::listenToKeyboard() {
    std::vector<int> held = context_.preview.heldKeys();
    // A chord counts once its keys have stayed down for a whole look: keys struck together reach
    // the input one by one.
    const bool steady = held == lastLook_;
    lastLook_ = held;
    if (!steady || held == handled_) return;
    // Letting go of some of a chord's keys chooses nothing new.
    const bool releasing =
        std::includes(handled_.begin(), handled_.end(), held.begin(), held.end());
    handled_ = std::move(held);
    if (releasing || handled_.size() < 2) return;  // a chord is two keys or more
    const RecognisedChord chord = RecogniseChord(handled_, TextToInt(context_.doc.key));
    if (!chord.exact) {
        heldChordNotice_ = QString::fromUtf8("押さえた音はこの調のどのコードにも当たりません");
        QToolTip::showText(mapToGlobal(rect().center()), heldChordNotice_, this);
        return;
    }
    heldChordNotice_.clear();
    QToolTip::hideText();
    // The three radios as one choice, not sounded: the keyboard sounds it already. A preview of an
    // earlier click ends, as it would at the next choice.
    const ChordSelection selection = ReadChordSelection(chord.code);
    uncheckRadio(kClearRadio);
    for (const int id : {selection.relatedRadio, selection.degreeRadio, selection.inversionRadio}) {
        QAbstractButton* radio = button(id);
        const bool radioBlocked = radio->blockSignals(true);
        checkRadio(id);
        radio->blockSignals(radioBlocked);
    }
    if (context_.preview.release) context_.preview.release();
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
