#include "shell/playhead_view.h"

#include "playback/engine.h"
#include "widgets/cell_label.h"

namespace {

// Often enough that the mark follows the sound by well under a frame of the eye.
constexpr int kPollMs = 10;

}  // namespace

PlayheadView::PlayheadView(const Engine& engine, std::function<CellLabel*(int)> chordCell,
                           QObject* parent)
    : QObject(parent), engine_(engine), chordCell_(std::move(chordCell)) {
    poll_.setTimerType(Qt::PreciseTimer);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &PlayheadView::Update);
}

void PlayheadView::Update() {
    const bool playing = engine_.playback.playing == 1;
    int wanted = -1;
    if (playing) {
        const PlayheadMark mark = ReadPlayhead(engine_.playhead);
        // A slot struck but not heard yet (the output's latency) leaves the last one marked.
        wanted = mark.position < 0 || PlayheadClockUs() >= mark.heardUs ? mark.position : marked_;
    }
    if (wanted != marked_) {
        if (marked_ >= 0) chordCell_(marked_)->setMarked(false);
        if (wanted >= 0) chordCell_(wanted)->setMarked(true);
        marked_ = wanted;
    }
    if (playing && !poll_.isActive()) poll_.start();
    if (!playing) poll_.stop();
}
