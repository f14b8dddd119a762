#include "shell/playhead_view.h"

#include <algorithm>

#include "playback/engine.h"
#include "widgets/cell_label.h"

namespace {

// Often enough that the mark follows the sound by well under a frame of the eye.
constexpr int kPollMs = 10;
// A slot is published at most once a tick period (block chords every tick, the arpeggio at its
// first step), so once the mark has moved nothing new can come until about a period later; the
// polling rests until this much before then (a tick placed on the sample clock may come a few
// milliseconds early).
constexpr int kRestMarginMs = 3 * kPollMs;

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
    const bool moved = wanted != marked_;
    if (moved) {
        if (marked_ >= 0) chordCell_(marked_)->setMarked(false);
        if (wanted >= 0) chordCell_(wanted)->setMarked(true);
        marked_ = wanted;
    }
    if (!playing) {
        poll_.stop();
        return;
    }
    if (moved && marked_ >= 0) {
        poll_.start(std::max(kPollMs, engine_.playback.periodMs - kRestMarginMs));
    } else if (!poll_.isActive() || poll_.interval() != kPollMs) {
        poll_.start(kPollMs);
    }
}
