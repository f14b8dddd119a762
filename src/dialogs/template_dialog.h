// The one builder of the settings dialogs: widgets from a template, pixel geometry from dialog
// units, the dark look, radio groups and the keyboard rules every dialog shares. Only the
// dialog's own OK and Cancel end it (through done()); Escape and the close box leave it open.
#pragma once

#include <QDialog>
#include <QHash>
#include <QMargins>
#include <QRect>
#include <optional>
#include <vector>

#include "dialogs/dialogs.h"
#include "playback/edits.h"
#include "rules/dialog_template.h"
#include "rules/dialog_units_rules.h"

class QAbstractButton;
class QButtonGroup;
class QPushButton;

// The dialog background is RGB(50, 50, 50); texts on it are white.
inline constexpr int kDialogGrey = 50;

class TemplateDialog : public QDialog {
    Q_OBJECT

  public:
    // Window thread. Builds every control of the template over `owner` (the main window), sized
    // and centred on the work area of the owner's screen.
    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner);

    // Window thread. The control of a template id, nullptr for an id the template lacks.
    QWidget* control(int id) const;
    QAbstractButton* button(int id) const;
    // Window thread. The checked radio of the group that holds `radioId`, 0 when none is.
    int checkedRadioInGroupOf(int radioId) const;
    // Window thread. Checks a radio (clearing its group's others); 0 or an unknown id does nothing.
    void checkRadio(int radioId);
    // Window thread. Unchecks a radio, leaving its group with none checked; 0 or an unknown id
    // does nothing.
    void uncheckRadio(int radioId);
    // Window thread. The radio groups in template order, each as its ids.
    std::vector<std::vector<int>> radioGroups() const;

    // Window thread.
    DialogBaseUnits baseUnits() const { return base_; }
    QRect pixelRect(int x, int y, int w, int h) const;
    const DialogTemplate& dialogTemplate() const { return template_; }
    // Window thread. What OK chose; empty until OK, and after Cancel.
    const std::optional<DialogChoice>& choice() const { return choice_; }

  public slots:
    // Window thread. The generic cancel and OK (Escape, the close box) are not acted upon.
    void reject() override {}
    void accept() override {}

  protected:
    // Window thread. OK: keeps the choice and ends the dialog as accepted.
    void confirmWith(const DialogChoice& choice);
    // Window thread.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Window thread.
    QWidget* makeControl(const DialogControl& entry);
    void centreOnOwnerScreen();

    const DialogTemplate& template_;
    QWidget* owner_;
    DialogBaseUnits base_{};
    QHash<int, QWidget*> controls_;
    QHash<int, QButtonGroup*> radioGroupOf_;
    std::vector<QButtonGroup*> radioGroups_;
    QPushButton* defaultButton_ = nullptr;
    QWidget* firstTabStop_ = nullptr;
    std::optional<DialogChoice> choice_;
    QMargins centredFrame_;  // the frame margins the dialog was last centred with
};
