// The chord dialog (IDD_CHORD): related key, degree and inversion of one chord slot.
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

  private:
    // Window thread.
    void confirm();
    void cancel();

    int slotCode_;
};
