// What this machine offers for sound (the ALSA sequencer, a running JACK server), and quieting
// the sound libraries, which print their own complaints on stderr when a device is missing.
#pragma once

// Any thread. Routes the messages of the ALSA and JACK client libraries to nowhere; the built-in
// synthesizer and the MIDI port say in one line of their own what is missing.
void QuietSoundLibraries();

// Window thread. True when /dev/snd/seq can be opened.
bool AlsaSequencerAvailable();

// Any thread. The sample rate of the JACK server (or PipeWire's JACK) that already runs, 0 when
// none does; never starts one. JACK_DEFAULT_SERVER picks the server, as for every JACK client.
int JackServerRate();
