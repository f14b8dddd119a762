/*
 * Turns the synthesizer's reported problem into Japanese message texts and decides when to show
 * them. Two timers poll the same state: one runs from a Play until it stops or a problem is shown,
 * the other runs for the object's whole life and handles lost outputs and recovery. Each has its
 * own flag against repeating itself, and both notices are held weakly because the user may close
 * them at any moment.
 */
#include "shell/sound_notice.h"

QString SoundProblemText(SoundProblem problem) {
    switch (problem) {
        case SoundProblem::None:
            return {};
        case SoundProblem::NoSoundFont:
            return QString::fromUtf8(
                "General MIDI の SoundFont "
                "が見つからないため、内蔵シンセサイザーは音を出せません。\n"
                "パッケージ fluid-soundfont-gm をインストールしてください。");
        case SoundProblem::SoundFontUnreadable:
            return QString::fromUtf8(
                "SoundFont を読み込めないため、内蔵シンセサイザーは音を出せません。\n"
                "パッケージ fluid-soundfont-gm を入れ直してください。");
        case SoundProblem::NoSynthesizer:
            return QString::fromUtf8(
                "内蔵シンセサイザーを作れないため、音を出せません。\n"
                "パッケージ libfluidsynth3 を入れ直してください。");
        case SoundProblem::NoAudioOutput:
            return QString::fromUtf8(
                "音声出力 (PulseAudio、ALSA、JACK) "
                "を開けないため、内蔵シンセサイザーは音を出せません。\n"
                "PulseAudio か PipeWire を起動してください。");
        case SoundProblem::AudioOutputSilent:
            return QString::fromUtf8(
                "音声出力が 2 秒以内に応答しないため、内蔵シンセサイザーは音を出せません。\n"
                "PulseAudio か PipeWire を再起動してください。");
        case SoundProblem::OutputLost:
            return QString::fromUtf8(
                "音声出力が失われたため、内蔵シンセサイザーは音を出していません。\n"
                "MIDI ポートは演奏を続けます。サウンドサーバーが応答すると、自動的に音が戻ります。");
    }
    return {};
}

namespace {

// Often enough that the notice follows the synthesizer's own line on standard error at once.
constexpr int kWatchMs = 100;

}  // namespace

SoundNotice::SoundNotice(MidiOut& midi, std::function<bool()> playing,
                         std::function<QWidget*(const QString&)> show, QObject* parent)
    : QObject(parent), midi_(midi), playing_(std::move(playing)), show_(std::move(show)) {
    watch_.setInterval(kWatchMs);
    connect(&watch_, &QTimer::timeout, this, &SoundNotice::Look);
    outputWatch_.setInterval(kWatchMs);
    connect(&outputWatch_, &QTimer::timeout, this, &SoundNotice::WatchOutput);
    outputWatch_.start();
}

void SoundNotice::Played() {
    // `shown_` is not reset, so after the first such notice later Plays do not start this watch
    // again.
    if (shown_) return;
    // Started before the first look because Look() may stop it at once; the other way round, the
    // timer would be running again after its work was done.
    watch_.start();
    Look();
}

void SoundNotice::Look() {
    if (!playing_()) {
        watch_.stop();  // a Play that was stopped before the reason came says nothing
        return;
    }
    const SoundProblem problem = MidiOutSoundProblem(midi_);
    // A lost output is WatchOutput's to say, once per loss.
    if (problem == SoundProblem::None || problem == SoundProblem::OutputLost) return;
    watch_.stop();
    shown_ = true;
    notice_ = show_(SoundProblemText(problem));
}

void SoundNotice::WatchOutput() {
    const SoundProblem problem = MidiOutSoundProblem(midi_);
    if (problem == SoundProblem::OutputLost) {
        // While nothing plays the loss stays unmarked, so the poll after the next Play still shows
        // it, provided the output is still lost.
        if (lossShown_ || !playing_()) return;
        lossShown_ = true;
        lossNotice_ = show_(SoundProblemText(problem));
        return;
    }
    // Any state other than lost ends this loss, so the next one gets a notice of its own.
    lossShown_ = false;
    // A different problem still means silence, so the notices stay up until the state is None.
    if (problem != SoundProblem::None) return;
    // The synthesizer sounds: what said it could not is over.
    if (lossNotice_) lossNotice_->close();
    if (notice_) notice_->close();
}
