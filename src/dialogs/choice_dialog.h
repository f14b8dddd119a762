// The key, meter and range dialogs (IDD_KEY, IDD_BEAT, IDD_DIST): one radio group over a table
// of values; OK passes the checked radio's value, or nothing when none is checked. A newly checked
// key or range sounds the tonic triad it gives on the preview channel until the next one.
#pragma once

#include <optional>
#include <span>

#include "dialogs/template_dialog.h"
#include "document/theme_document.h"
#include "rules/choice_rules.h"

struct ChoiceDialogKind {
    const DialogTemplate& dialogTemplate;
    std::span<const RadioValue> (*radios)();
    int okId;
    int cancelId;
    const FieldText& (*storedField)(const ThemeDocument& doc);
    DialogEdit edit;  // what OK's choice edits
};

extern const ChoiceDialogKind kKeyChoice;
extern const ChoiceDialogKind kMeterChoice;
extern const ChoiceDialogKind kRangeChoice;

class ChoiceDialog : public TemplateDialog {
    Q_OBJECT

  public:
    // Window thread. Opens with the radio of the stored value checked (none for a value without
    // one).
    ChoiceDialog(const DialogContext& context, const ChoiceDialogKind& kind);
    // Window thread. The value of the checked radio; empty when none is checked.
    std::optional<int> chosenValue() const;

  protected:
    // Window thread. However the dialog ends (OK, Cancel, the window closing), the preview ends.
    void hideEvent(QHideEvent* event) override;

  private:
    // Window thread.
    void confirm();
    void cancel();
    void selectionChanged();

    const DialogContext& context_;
    const ChoiceDialogKind& kind_;
};
