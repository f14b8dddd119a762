// The instrument dialog (IDD_SOUND): the 128 programs in a list; moving the selection previews
// the instrument on a channel of its own.
#pragma once

#include <optional>

#include "dialogs/template_dialog.h"

class QListWidget;

class InstrumentDialog : public TemplateDialog {
    Q_OBJECT

  public:
    // Window thread. Selects the stored program of the part without a preview; a program outside
    // 1-128 leaves the list without a selection.
    InstrumentDialog(const DialogContext& context, Part part);
    // Window thread.
    QListWidget* list() const { return list_; }
    // Window thread. The selected list index, empty when nothing is selected.
    std::optional<int> selectedIndex() const;

  private:
    // Window thread.
    void selectionChanged();
    void confirm();
    void cancel();
    void preview(std::optional<int> listIndex);

    const DialogContext& context_;
    Part part_;
    QListWidget* list_ = nullptr;
    std::optional<int> lastSelected_;
};
