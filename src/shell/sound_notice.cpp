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
    }
    return {};
}

namespace {

// Often enough that the notice follows the synthesizer's own line on standard error at once.
constexpr int kWatchMs = 100;

}  // namespace

SoundNotice::SoundNotice(MidiOut& midi, std::function<bool()> playing,
                         std::function<void(const QString&)> show, QObject* parent)
    : QObject(parent), midi_(midi), playing_(std::move(playing)), show_(std::move(show)) {
    watch_.setInterval(kWatchMs);
    connect(&watch_, &QTimer::timeout, this, &SoundNotice::Look);
}

void SoundNotice::Played() {
    if (shown_) return;
    watch_.start();
    Look();
}

void SoundNotice::Look() {
    if (!playing_()) {
        watch_.stop();  // a Play that was stopped before the reason came says nothing
        return;
    }
    const SoundProblem problem = MidiOutSoundProblem(midi_);
    if (problem == SoundProblem::None) return;
    watch_.stop();
    shown_ = true;
    show_(SoundProblemText(problem));
}
