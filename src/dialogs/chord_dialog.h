// The chord dialog (IDD_CHORD): related key, degree and inversion of one chord slot. Every change
// that makes a complete choice sounds its chord on the preview channel until the next one. While
// it is open, a chord held on the keyboard at "Sorvanta in" (two keys or more, the lowest the bass)
// is selected as the key's code that strikes it (not sounded: the keys sound it); held notes that
// no code strikes say so in a tooltip over the dialog.
#pragma once

#include <QString>
#include <vector>

#include "dialogs/template_dialog.h"
#include "rules/chord_rules.h"

class ChordDialog : public TemplateDialog {
    Q_OBJECT

  public:
    // Window thread. Opens with the radios of the slot's stored code checked.
    ChordDialog(const DialogContext& context, int slotCode);
    // Window thread. The radios checked now.
    ChordSelection selection() const;
    // Window thread. What the tooltip last said about held notes that no code strikes (empty:
    // nothing, or a chord was recognised since).
    const QString& heldChordNotice() const { return heldChordNotice_; }

  protected:
    // Window thread. However the dialog ends (OK, Cancel, the window closing), the preview ends.
    void hideEvent(QHideEvent* event) override;

  private:
    // Window thread.
    void confirm();
    void cancel();
    void selectionChanged();
    void listenToKeyboard();

    const DialogContext& context_;
    int slotCode_;
    std::vector<int> lastLook_;  // the keys held at the last look, lowest first
    std::vector<int> handled_;   // the keys the selection or the notice last followed
    QString heldChordNotice_;
};
