#include "dialogs/instrument_dialog.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QSignalBlocker>

#include "dialogs/dialogs.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "rules/instrument_rules.h"

InstrumentDialog::InstrumentDialog(DialogContext& context, int partSelector)
    : TemplateDialog(kInstrumentTemplate, context.owner),
      context_(context),
      partSelector_(partSelector) {
    list_ = qobject_cast<QListWidget*>(control(kInstrumentList));
    for (const char* name : InstrumentNames()) list_->addItem(QString::fromLatin1(name));

    lastSelected_ =
        InstrumentListIndex(TextToInt(EditedProgram(context_.engine.doc, partSelector_)));
    if (lastSelected_) {
        list_->setCurrentRow(*lastSelected_);
        list_->scrollToItem(list_->item(*lastSelected_));
    }

    // Connected after the opening selection, which plays nothing.
    connect(list_, &QListWidget::itemSelectionChanged, this, &InstrumentDialog::selectionChanged);
    connect(list_, &QAbstractItemView::doubleClicked, this,
            [this] { StopPreview(context_.engine); });
    connect(button(kInstrumentOk), &QAbstractButton::clicked, this, &InstrumentDialog::confirm);
    connect(button(kInstrumentCancel), &QAbstractButton::clicked, this, &InstrumentDialog::cancel);
}

std::optional<int> InstrumentDialog::selectedIndex() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return std::nullopt;
    return list_->row(selected.front());
}

void InstrumentDialog::selectionChanged() {
    const std::optional<int> index = selectedIndex();
    if (!index) {
        // A single-selection list keeps its selection: Ctrl+click does not clear it here.
        if (lastSelected_) {
            const QSignalBlocker blocker(list_);
            list_->setCurrentRow(*lastSelected_);
        }
        return;
    }
    lastSelected_ = index;
    PreviewInstrument(context_.engine, *index);
}

void InstrumentDialog::confirm() {
    ApplyProgram(context_.engine, partSelector_, selectedIndex());
    RefreshOwnerDisplay(context_);
    done(QDialog::Accepted);
}

void InstrumentDialog::cancel() {
    StopPreview(context_.engine);
    done(QDialog::Rejected);
}

void RunInstrumentDialog(DialogContext& context, int partSelector) {
    InstrumentDialog dialog(context, partSelector);
    dialog.exec();
}
