// What the window says, once per run, when the built-in synthesizer cannot sound: which part is
// missing and what to install or start. The standard-error line of the synthesizer stays too.
// The notice comes at the first Play that is silent, also when the reason becomes known only
// while that Play is already playing (a synthesizer still loading, a sound server that does not
// answer in time), and it never stops the window: the playhead moves on while it is up.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "midi/midi_out.h"

// Any thread. The message box text for a problem; empty for SoundProblem::None.
QString SoundProblemText(SoundProblem problem);

class SoundNotice final : public QObject {
    Q_OBJECT

  public:
    // Window thread. `playing` says whether the loop plays now; `show` puts the notice up and
    // returns at once.
    SoundNotice(MidiOut& midi, std::function<bool()> playing,
                std::function<void(const QString& text)> show, QObject* parent);

    // Window thread. After each Play: shows the notice if the synthesizer is known to be silent,
    // else keeps looking while this Play plays.
    void Played();

  private:
    void Look();

    MidiOut& midi_;
    std::function<bool()> playing_;
    std::function<void(const QString&)> show_;
    QTimer watch_;
    bool shown_ = false;
};
