/*
 * Lets the user pick a program from a list and hear it before confirming. The stored program
 * counts from 1 but list rows count from 0, so the constructor converts it once and the rest works
 * in rows. Selection changes pass through selectionChanged, which keeps lastSelected_ as the row
 * to fall back on and sends the new row to the preview; an empty index sent there ends the sound.
 */
#include "dialogs/instrument_dialog.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QSignalBlocker>

#include "dialogs/dialogs.h"
#include "rules/instrument_rules.h"

InstrumentDialog::InstrumentDialog(const DialogContext& context, Part part)
    : TemplateDialog(kInstrumentTemplate, context.owner), context_(context), part_(part) {
    list_ = qobject_cast<QListWidget*>(control(kInstrumentList));
    for (const char* name : InstrumentNames()) list_->addItem(QString::fromLatin1(name));

    lastSelected_ = InstrumentListIndex(TextToInt(ProgramText(context_.doc, part_)));
    if (lastSelected_) {
        list_->setCurrentRow(*lastSelected_);
        list_->scrollToItem(list_->item(*lastSelected_));
    }

    // Connected after the opening selection, which plays nothing.
    connect(list_, &QListWidget::itemSelectionChanged, this, &InstrumentDialog::selectionChanged);
    // A double click ends the preview and does not confirm the dialog.
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { preview(std::nullopt); });
    connect(button(kInstrumentOk), &QAbstractButton::clicked, this, &InstrumentDialog::confirm);
    connect(button(kInstrumentCancel), &QAbstractButton::clicked, this, &InstrumentDialog::cancel);
}

std::optional<int> InstrumentDialog::selectedIndex() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    // Reads the selection, not the current row, since a row can stay current after Ctrl+click has
    // deselected it.
    if (selected.isEmpty()) return std::nullopt;
    return list_->row(selected.front());
}

void InstrumentDialog::selectionChanged() {
    const std::optional<int> index = selectedIndex();
    if (!index) {
        // A single-selection list keeps its selection: Ctrl+click does not clear it here.
        if (lastSelected_) {
            // Without the blocker, setCurrentRow would emit itemSelectionChanged again, re-enter
            // this method and preview the restored row a second time.
            const QSignalBlocker blocker(list_);
            list_->setCurrentRow(*lastSelected_);
        }
        return;
    }
    lastSelected_ = index;
    preview(index);
}

void InstrumentDialog::confirm() {
    DialogChoice chosen;
    chosen.edit = DialogEdit::Program;
    chosen.part = part_;
    chosen.value = selectedIndex();
    confirmWith(chosen);  // applying the choice releases the preview
}

void InstrumentDialog::cancel() {
    preview(std::nullopt);
    done(QDialog::Rejected);
}

void InstrumentDialog::preview(std::optional<int> listIndex) {
    if (context_.preview.instrument) context_.preview.instrument(listIndex);
}

std::optional<DialogChoice> RunInstrumentDialog(const DialogContext& context, Part part) {
    InstrumentDialog dialog(context, part);
    dialog.exec();
    return dialog.choice();
}
