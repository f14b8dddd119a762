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
                "音声出力が失われたため、内蔵シンセサイザーは音を出していません "
                "(MIDI ポートは演奏を続けます)。\n"
                "サウンドサーバーが応答すると、自動的に音が戻ります。");
    }
    return {};
}
