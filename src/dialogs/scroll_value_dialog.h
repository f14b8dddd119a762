// The tempo and velocity dialogs (IDD_BPM, IDD_VELO): a working value moved by the scroll bar's
// requests and shown in a label; OK brings it into the scale and passes it on.
#pragma once

#include <optional>
#include <string_view>

#include "dialogs/template_dialog.h"
#include "document/theme_document.h"
#include "rules/scroll_rules.h"

class QLabel;
class QScrollBar;

struct ScrollDialogKind {
    const DialogTemplate& dialogTemplate;
    ScrollScale scale;
    int okId;
    int cancelId;
    int scrollBarId;
    int labelId;
    std::string_view (*storedText)(const ThemeDocument& doc, Part part);
    DialogEdit edit;  // what OK's choice edits
};

extern const ScrollDialogKind kTempoScroll;
extern const ScrollDialogKind kVelocityScroll;

// Any thread. The scroll request of a QAbstractSlider action; empty for "no action".
std::optional<ScrollRequest> RequestForSliderAction(int action);

class ScrollValueDialog : public TemplateDialog {
    Q_OBJECT

  public:
    // Window thread. Thumb at the stored value (the bar shows a value beyond its range at the
    // nearest end), working value the stored value unclamped, label the stored text unchanged.
    // `part` is the velocity dialog's; the tempo dialog has none and ignores it.
    ScrollValueDialog(const DialogContext& context, const ScrollDialogKind& kind, Part part);
    // Window thread.
    int workingValue() const { return working_; }
    QScrollBar* scrollBar() const { return bar_; }
    QLabel* valueLabel() const { return label_; }
    // Window thread. One scroll request as the bar sends it.
    void handleRequest(ScrollRequest request);

  private:
    // Window thread.
    void refresh();
    void confirm();
    void cancel();

    const ScrollDialogKind& kind_;
    Part part_;
    int working_ = 0;
    QScrollBar* bar_ = nullptr;
    QLabel* label_ = nullptr;
};
