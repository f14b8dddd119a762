/*
 * Draws one take as a piano roll and keeps it current while that take is being recorded. Data
 * passes through three stages: Refresh caches the slots' names and tones, Reread turns the shown
 * take into `roll_`, and LayOut turns that into `layout_`, which RollCanvas paints by reference.
 * Each stage calls the next, so a caller enters at the first one whose input changed: a command at
 * Refresh, a timer tick or a picked take at Reread, a resize at LayOut. `following_`, set in
 * Reread, decides both whether the timer runs and whether the view sticks to the right end.
 */
#include "shell/take_view.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "harmony/chord_name.h"
#include "playback/engine.h"
#include "playback/take_export.h"
#include "playback/take_roll.h"
#include "playback/takes.h"
#include "shell/take_menu.h"

namespace {

// Often enough for the eye; each poll copies the running take out of the rings and makes its
// roll anew, which for a take near its limit takes some milliseconds: the polls then thin out so
// that they keep the window thread busy a fifth of the time at most.
constexpr int kPollMs = 100;
constexpr int kPollCostShare = 5;
constexpr int kMeasureWidth = 160;
constexpr int kHeaderHeight = 36;
constexpr int kNumberHeight = 15;  // the bar numbers' line at the header's top

constexpr QRgb kRollBackground = qRgb(250, 250, 247);
constexpr QRgb kSlotShades[2] = {qRgb(234, 239, 247), qRgb(245, 245, 236)};
constexpr QRgb kEmptySlotShade = qRgb(232, 232, 232);
constexpr QRgb kHeaderShade = qRgb(218, 222, 230);
constexpr QRgb kBarLine = qRgb(110, 110, 110);
constexpr QRgb kOctaveLine = qRgb(200, 200, 200);
constexpr QRgb kFaintText = qRgb(120, 120, 120);

QRgb RoleColour(NoteRole role) {
    switch (role) {
        case NoteRole::ChordTone: return kChordToneColour;
        case NoteRole::ScaleTone: return kScaleToneColour;
        case NoteRole::Outside: return kOutsideColour;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new role is not handled.
    return kOutsideColour;
}

QRect Rect(const RollBox& box) {
    return {box.x, box.y, box.width, box.height};
}

}  // namespace

// Paints the layout the view gives it, and nothing else.
class RollCanvas final : public QWidget {
  public:
    // Keeps references to the view's own members, so a new layout needs only a resize and an
    // update() here. Both objects must stay alive as long as the canvas can be painted.
    RollCanvas(const RollLayout& layout, const std::array<std::string, kSlotCount>& names,
               QWidget* parent)
        : QWidget(parent), layout_(layout), names_(names) {
        // Qt no longer clears the background for this widget, so paintEvent must cover the whole
        // clip itself; its first fillRect does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // A long take is a wide canvas: only what lies in the part to paint is drawn.
        const QRect clip = event->rect();
        QPainter painter(this);
        painter.fillRect(clip, QColor(kRollBackground));
        painter.fillRect(QRect(clip.left(), 0, clip.width(), kHeaderHeight), QColor(kHeaderShade));
        // The layers go from back to front: shades, octave lines, bars, names, then notes. The
        // shade alternates with the slot number, and a slot without a name is grey whatever its
        // number.
        for (const LaidSlot& s : layout_.columns) {
            if (!Rect(s.column).intersects(clip)) continue;
            const bool named = !names_[s.slot].empty();
            QRect rows = Rect(s.column).adjusted(0, kHeaderHeight, 0, 0);
            painter.fillRect(rows, QColor(named ? kSlotShades[s.slot % 2] : kEmptySlotShade));
        }
        painter.setPen(QColor(kOctaveLine));
        for (const LaidRow& row : layout_.octaves) {
            const int y = row.y + row.height - 1;  // the line under the C
            painter.drawLine(clip.left(), y, clip.right(), y);
        }
        QFont small = font();
        small.setPixelSize(10);
        painter.setFont(small);
        for (const LaidBar& bar : layout_.bars) {
            // The test reaches one measure to the right of the bar line, because the number and
            // the octave names are drawn there. With the clip starting at 500, a bar at 340 is
            // still drawn and one at 339 is skipped.
            if (bar.x + kMeasureWidth < clip.left() || bar.x > clip.right()) continue;
            painter.setPen(QColor(kBarLine));
            painter.drawLine(bar.x, 0, bar.x, height());
            painter.setPen(QColor(kFaintText));
            if (bar.measure > 0) {
                painter.drawText(QRect(bar.x + 3, 1, kMeasureWidth, kNumberHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, QString::number(bar.measure));
            }
            // The octave names are repeated at every bar, so they stay in sight however far the
            // view is scrolled. Note 60 gives 60 / 12 - 1 = 4, so "C4".
            for (const LaidRow& row : layout_.octaves) {
                painter.drawText(QRect(bar.x + 3, row.y - 12, 40, 12), Qt::AlignLeft | Qt::AlignBottom,
                                 QStringLiteral("C%1").arg(row.note / 12 - 1));
            }
        }
        QFont bold = font();
        bold.setPixelSize(13);
        bold.setBold(true);
        painter.setFont(bold);
        painter.setPen(QColor(kRollNameColour));
        for (const LaidSlot& s : layout_.columns) {
            if (!Rect(s.name).intersects(clip)) continue;
            // The top moves down by the number line's height, to keep the chord name clear of the
            // bar numbers.
            const QRect name = Rect(s.name).adjusted(2, kNumberHeight, -2, 0);
            painter.drawText(name, Qt::AlignHCenter | Qt::AlignVCenter,
                             QString::fromStdString(names_[s.slot]));
        }
        for (const LaidNote& n : layout_.notes) {
            if (!Rect(n.box).intersects(clip)) continue;
            const QColor colour(RoleColour(n.role));
            painter.fillRect(Rect(n.box), colour);
            painter.setPen(colour.darker(140));
            // A one-pixel outline covers one pixel more than the rectangle's width and height;
            // taking 1 off each keeps it inside the filled box.
            painter.drawRect(Rect(n.box).adjusted(0, 0, -1, -1));
        }
    }

  private:
    const RollLayout& layout_;
    const std::array<std::string, kSlotCount>& names_;
};

TakeView::TakeView(Engine& engine, std::function<void(const std::function<void()>&)> runCommand,
                   QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(engine), runCommand_(std::move(runCommand)) {
    setWindowTitle(QStringLiteral("演奏を見る"));
    // Closing destroys the view together with its timer, so a pointer kept elsewhere must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QMenuBar(this);
    menu_ = bar->addMenu(QStringLiteral("演奏"));
    // The items are made anew at each opening, so the list holds the takes of that moment.
    connect(menu_, &QMenu::aboutToShow, this, &TakeView::FillMenu);
    layout->setMenuBar(bar);
    scroll_ = new QScrollArea(this);
    // The bars stay put, so the rows keep the viewport's height as the take grows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    canvas_ = new RollCanvas(layout_, names_, scroll_);
    scroll_->setWidget(canvas_);
    scroll_->viewport()->installEventFilter(this);  // the rows fill the viewport's height
    layout->addWidget(scroll_, 1);
    auto* legend = new QLabel(this);
    // The mask drops the alpha byte, which would make eight digits: kChordToneColour, 0xFF2EA043,
    // becomes "2ea043". The zero padding keeps a small red value at six digits.
    legend->setText(QStringLiteral("<span style='color:#%1'>■</span> 和音の音　"
                                   "<span style='color:#%2'>■</span> 音階の音　"
                                   "<span style='color:#%3'>■</span> 調の外")
                        .arg(kChordToneColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                        .arg(kScaleToneColour & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                        .arg(kOutsideColour & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    legend->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(legend);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &TakeView::Reread);
    resize(900, 380);
    // Comes last because it runs through to LayOut, which uses both `scroll_` and `canvas_`.
    Refresh();
}

QWidget* TakeView::canvas() const {
    return canvas_;
}

// The timer does not come through here, so polls reuse these names and tones; an edit of the theme
// shows only after the next Refresh.
void TakeView::Refresh() {
    std::array<ChordName, kSlotCount> names;
    CurrentSlotChordNames(engine_, names);
    const int key = TextToInt(engine_.doc.key);
    for (int p = 0; p < kSlotCount; ++p) {
        names_[p] = ChordNameText(names[p], AccidentalSigns::Music);
        tones_[p] = SlotTonesOf(names[p], key);
    }
    keyTones_ = SlotTonesOf(ChordName{}, key);
    Reread();
}

bool TakeView::eventFilter(QObject* watched, QEvent* event) {
    // A new height changes only the layout, so the take is not read again. The event is passed on,
    // and the viewport still handles it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) LayOut();
    return QWidget::eventFilter(watched, event);
}

void TakeView::ShowTake(int index) {
    // An index that is not kept falls back to 0 in Reread. Choosing 0 while a take runs starts
    // following it again.
    shown_ = index;
    Reread();
}

void TakeView::Reread() {
    const std::int64_t startNs = MonotonicNowNs();
    TakeRoll roll;
    if (engine_.takes != nullptr) {
        const Takes& takes = *engine_.takes;
        // The start time tells takes apart. A new one brings the view to take 0 even if an earlier
        // take was picked, while the same one on later polls leaves the user's choice alone.
        if (takes.running && takes.beginNs != followedBeginNs_) {
            followedBeginNs_ = takes.beginNs;  // Play: the new take is followed
            shown_ = 0;
        }
        Take take;
        const std::int64_t now = MonotonicNowNs();
        // When the shown index is gone, the last take is tried instead; if that fails too, `roll`
        // stays empty.
        if (!TakeAt(takes, shown_, now, take)) shown_ = 0;
        if (TakeAt(takes, shown_, now, take)) roll = TakeRollOf(take, tones_, keyTones_);
        following_ = takes.running && shown_ == 0;
    }
    if (roll.ticksPerMeasure == 0) roll.ticksPerMeasure = 1;  // no take: one empty bar
    roll_ = std::move(roll);
    LayOut();
    if (following_) {
        const std::int64_t costMs = (MonotonicNowNs() - startNs) / 1'000'000;
        // A reading of 12 ms keeps the 100 ms interval, one of 40 ms stretches it to 200 ms. The
        // cost includes LayOut but not the painting, which update() only queues.
        poll_.setInterval(static_cast<int>(std::max<std::int64_t>(kPollMs, kPollCostShare * costMs)));
        if (!poll_.isActive()) poll_.start();
    } else {
        // From here on nothing reads the takes until Refresh or ShowTake is called.
        poll_.stop();
    }
}

void TakeView::LayOut() {
    RollPage page;
    page.measureWidth = kMeasureWidth;
    page.headerHeight = kHeaderHeight;
    // The floor leaves 25 pixels for the rows under the header: a viewport of 40 is laid out at
    // 61, one of 300 at 300.
    page.height = std::max(scroll_->viewport()->height(), kHeaderHeight + 25);
    layout_ = LayOutRoll(roll_, page);
    canvas_->resize(layout_.width, layout_.height);
    canvas_->update();
    // The canvas is resized before this because the bar's maximum depends on its width. Every
    // layout while following returns to the newest end, so scrolling back lasts only until the
    // next one.
    if (following_) {
        QScrollBar* bar = scroll_->horizontalScrollBar();
        bar->setValue(bar->maximum());
    }
}

void TakeView::FillMenu() {
    menu_->clear();
    const std::vector<TakeSummary> takes =
        engine_.takes != nullptr ? ListTakes(*engine_.takes, MonotonicNowNs())
                                 : std::vector<TakeSummary>{};
    // Copied when the menu opens, so both exports use this index even if `shown_` changes before
    // an item is chosen.
    const int index = shown_;
    QAction* midi = menu_->addAction(QStringLiteral("演奏を書き出す…"), this, [this, index] {
        runCommand_([this, index] { ExportTakeCommand(engine_, this, index); });
    });
    QAction* score = menu_->addAction(QStringLiteral("演奏を楽譜に書き出す…"), this, [this, index] {
        runCommand_([this, index] { ExportTakeScoreCommand(engine_, this, index); });
    });
    midi->setEnabled(!takes.empty());
    score->setEnabled(!takes.empty());
    if (takes.empty()) return;
    menu_->addSeparator();
    auto* group = new QActionGroup(menu_);
    // Starts at 0, unlike the context menu: here the last take must be selectable too, to return
    // to it from an earlier one.
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const int take = static_cast<int>(i);
        QString text = QString::fromStdString(TakeItemText(takes[i]));
        if (takes[i].running) text += QStringLiteral("　演奏中");
        QAction* item = menu_->addAction(text, this,
                                         [this, take] { ShowTake(take); });
        item->setCheckable(true);
        item->setChecked(take == shown_);
        group->addAction(item);
    }
}
