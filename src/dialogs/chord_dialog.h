// The chord dialog (IDD_CHORD): related key, degree and inversion of one chord slot. Every change
// that makes a complete choice sounds its chord on the preview channel until the next one.
#pragma once

#include "dialogs/template_dialog.h"
#include "rules/chord_rules.h"

class ChordDialog : public TemplateDialog {
    Q_OBJECT

  public:
    // Window thread. Opens with the radios of the slot's stored code checked.
    ChordDialog(const DialogContext& context, int slotCode);
    // Window thread. The radios checked now.
    ChordSelection selection() const;

  protected:
    // Window thread. However the dialog ends (OK, Cancel, the window closing), the preview ends.
    void hideEvent(QHideEvent* event) override;

  private:
    // Window thread.
    void confirm();
    void cancel();
    void selectionChanged();

    const DialogContext& context_;
    int slotCode_;
};
