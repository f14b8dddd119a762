// What the window says, once per run, when the built-in synthesizer cannot sound: which part is
// missing and what to install or start. The standard-error line of the synthesizer stays too.
// The notice comes at the first Play that is silent, also when the reason becomes known only
// while that Play is already playing (a synthesizer still loading, a sound server that does not
// answer in time), and it never stops the window: the playhead moves on while it is up.
// An output lost while in use (its server went away) is said again for every loss, while the
// loop plays or at the next Play, and the notice closes by itself once the synthesizer sounds
// again; so does the first notice when an output came after all.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "midi/midi_out.h"

// Any thread. The message box text for a problem; empty for SoundProblem::None.
QString SoundProblemText(SoundProblem problem);

class SoundNotice final : public QObject {
    Q_OBJECT

  public:
    // Window thread. `playing` says whether the loop plays now; `show` puts the notice up and
    // returns at once, with the box (or null).
    SoundNotice(MidiOut& midi, std::function<bool()> playing,
                std::function<QWidget*(const QString& text)> show, QObject* parent);

    // Window thread. After each Play: shows the notice if the synthesizer is known to be silent,
    // else keeps looking while this Play plays.
    void Played();

  private:
    void Look();
    // Window thread, while the output is watched for going away.
    void WatchOutput();

    MidiOut& midi_;
    std::function<bool()> playing_;
    std::function<QWidget*(const QString&)> show_;
    QTimer watch_;
    QTimer outputWatch_;  // runs for the whole run: losses come at any time
    bool shown_ = false;
    bool lossShown_ = false;  // the current loss was said
    QPointer<QWidget> notice_;
    QPointer<QWidget> lossNotice_;
};
