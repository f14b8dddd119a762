#include "dialogs/template_dialog.h"

#include <QButtonGroup>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include "dialogs/dialogs.h"
#include "widgets/fonts.h"

namespace {

// Window thread. Texts on the dark background are white; push buttons, the list and the scroll
// bars keep the standard palette.
void MakeTextWhite(QWidget* widget) {
    QPalette palette;
    palette.setColor(QPalette::WindowText, Qt::white);
    widget->setPalette(palette);
}

// A group box as the dialog draws it: an etched frame whose top line runs through the middle of
// the title, the title in white on the dialog grey. (The style's own frame is nearly invisible on
// the dark background.)
class DialogGroupBox final : public QGroupBox {
  public:
    // Window thread, as is its painting.
    DialogGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const int top = metrics.height() / 2 - 1;
        const QRect frame(0, top, width() - 2, height() - top - 2);
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(frame);
        painter.setPen(Qt::white);
        painter.drawRect(frame.translated(1, 1));
        if (title().isEmpty()) return;
        const int titleLeft = 7;
        const QRect titleRect(titleLeft, 0, metrics.horizontalAdvance(title()) + 2,
                              metrics.height());
        painter.fillRect(titleRect, QColor(kDialogGrey, kDialogGrey, kDialogGrey));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(titleRect.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, title());
    }
};

// Window thread: the dialogs' face at 9 points.
QFont DialogFont() {
    QFont font(QString::fromUtf8(kDialogFaceName));
    font.setPointSize(9);
    return font;
}

}  // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* owner)
    : QDialog(owner), template_(dialogTemplate), owner_(owner) {
    // Caption and close box only: no minimise, maximise or help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setWindowTitle(QString::fromUtf8(template_.caption));
    setFont(DialogFont());

    const QFontMetrics metrics = fontMetrics();
    base_ = BaseUnitsFromMetrics(metrics.horizontalAdvance(QStringLiteral(
                                     "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")),
                                 metrics.height());

    for (const DialogControl& entry : template_.controls) {
        QWidget* widget = makeControl(entry);
        widget->setGeometry(pixelRect(entry.x, entry.y, entry.w, entry.h));
        controls_.insert(entry.id, widget);
        if (entry.tabStop && firstTabStop_ == nullptr) firstTabStop_ = widget;
    }
    // Focus starts on the first tab stop in template order.
    if (firstTabStop_ != nullptr) firstTabStop_->setFocus(Qt::OtherFocusReason);

    setFixedSize(DialogUnitsToPixelsX(template_.w, base_),
                 DialogUnitsToPixelsY(template_.h, base_));
    centreOnOwnerScreen();
}

QWidget* TemplateDialog::makeControl(const DialogControl& entry) {
    const QString text = QString::fromUtf8(entry.text);
    switch (entry.kind) {
        case DialogControlKind::GroupBox: {
            auto* box = new DialogGroupBox(text, this);
            MakeTextWhite(box);
            return box;
        }
        case DialogControlKind::Radio: {
            auto* radio = new QRadioButton(text, this);
            radio->setFocusPolicy(Qt::NoFocus);
            radio->setAutoExclusive(false);
            MakeTextWhite(radio);
            if (entry.groupStart || radioGroups_.empty()) {
                auto* group = new QButtonGroup(this);
                group->setExclusive(true);
                radioGroups_.push_back(group);
            }
            radioGroups_.back()->addButton(radio, entry.id);
            radioGroupOf_.insert(entry.id, radioGroups_.back());
            return radio;
        }
        case DialogControlKind::PushButton: {
            auto* push = new QPushButton(text, this);
            // Enter is routed by keyPressEvent, so the focused button does not take over the
            // default role as an auto-default button would.
            push->setAutoDefault(false);
            push->setDefault(entry.isDefault);
            push->setFocusPolicy(entry.tabStop ? Qt::StrongFocus : Qt::NoFocus);
            if (entry.isDefault) defaultButton_ = push;
            return push;
        }
        case DialogControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            MakeTextWhite(label);
            return label;
        }
        case DialogControlKind::HorizontalScrollBar: {
            auto* bar = new QScrollBar(Qt::Horizontal, this);
            bar->setFocusPolicy(entry.tabStop ? Qt::StrongFocus : Qt::NoFocus);
            bar->setContextMenuPolicy(Qt::NoContextMenu);
            return bar;
        }
        case DialogControlKind::ListBox: {
            auto* list = new QListWidget(this);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setFocusPolicy(entry.tabStop ? Qt::StrongFocus : Qt::NoFocus);
            list->setUniformItemSizes(true);
            return list;
        }
    }
    return new QWidget(this);
}

QRect TemplateDialog::pixelRect(int x, int y, int w, int h) const {
    return QRect(DialogUnitsToPixelsX(x, base_), DialogUnitsToPixelsY(y, base_),
                 DialogUnitsToPixelsX(w, base_), DialogUnitsToPixelsY(h, base_));
}

QWidget* TemplateDialog::control(int id) const {
    return controls_.value(id, nullptr);
}

QAbstractButton* TemplateDialog::button(int id) const {
    return qobject_cast<QAbstractButton*>(control(id));
}

int TemplateDialog::checkedRadioInGroupOf(int radioId) const {
    const QButtonGroup* group = radioGroupOf_.value(radioId, nullptr);
    if (group == nullptr) return 0;
    const int id = group->checkedId();
    return id < 0 ? 0 : id;
}

void TemplateDialog::checkRadio(int radioId) {
    if (QAbstractButton* radio = qobject_cast<QRadioButton*>(control(radioId))) {
        radio->setChecked(true);
    }
}

void TemplateDialog::uncheckRadio(int radioId) {
    QButtonGroup* group = radioGroupOf_.value(radioId, nullptr);
    auto* radio = qobject_cast<QRadioButton*>(control(radioId));
    if (group == nullptr || radio == nullptr || !radio->isChecked()) return;
    // An exclusive group keeps one radio checked: it lets go only while it is not exclusive.
    group->setExclusive(false);
    radio->setChecked(false);
    group->setExclusive(true);
}

std::vector<std::vector<int>> TemplateDialog::radioGroups() const {
    std::vector<std::vector<int>> groups;
    for (const QButtonGroup* group : radioGroups_) {
        std::vector<int> ids;
        for (const DialogControl& entry : template_.controls) {
            if (radioGroupOf_.value(entry.id, nullptr) == group) ids.push_back(entry.id);
        }
        groups.push_back(ids);
    }
    return groups;
}

void TemplateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Cancel)) {
        event->accept();  // stays open
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focused push button, otherwise the default one; two dialogs have none.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            focused->click();
        } else if (defaultButton_ != nullptr && defaultButton_->isEnabled()) {
            defaultButton_->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TemplateDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(kDialogGrey, kDialogGrey, kDialogGrey));
}

bool TemplateDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate: {
            // A window manager reports the frame only some time after the dialog is shown; centre
            // the whole frame once it is known (and again only if it changes, so a dialog the user
            // moved stays where it was put).
            const QWindow* handle = windowHandle();
            if (handle == nullptr || !isVisible()) break;
            const QMargins frame = handle->frameMargins();
            if (frame == centredFrame_) break;
            centredFrame_ = frame;
            centreOnOwnerScreen();
            break;
        }
        default:
            break;
    }
    return handled;
}

void TemplateDialog::centreOnOwnerScreen() {
    QScreen* screen = owner_ != nullptr ? owner_->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2,
         area.y() + (area.height() - outer.height()) / 2);
}

void TemplateDialog::confirmWith(const DialogChoice& choice) {
    choice_ = choice;
    done(QDialog::Accepted);
}
