#include "midi/synth_out_devices.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <jack/jack.h>
#include <unistd.h>

// The ALSA and JACK client libraries are already in the process (FluidSynth and RtMidi bring
// them); their few entry points used here are looked up there, so the engine does not link them
// itself and runs on where one of them is missing.

namespace {

// Any thread. Null where the library is not loaded.
template <typename Function>
Function* Find(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
}

// ALSA's and JACK's error handlers, from any thread: their messages are dropped.
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void DropJackMessage(const char*) {}

}  // namespace

void QuietSoundLibraries() {
    if (auto set = Find<decltype(snd_lib_error_set_handler)>("snd_lib_error_set_handler"))
        set(DropAlsaMessage);
    if (auto set = Find<decltype(jack_set_error_function)>("jack_set_error_function"))
        set(DropJackMessage);
    if (auto set = Find<decltype(jack_set_info_function)>("jack_set_info_function"))
        set(DropJackMessage);
}

bool AlsaSequencerAvailable() {
    const int fd = open("/dev/snd/seq", O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

int JackServerRate() {
    const auto openClient = Find<decltype(jack_client_open)>("jack_client_open");
    const auto closeClient = Find<decltype(jack_client_close)>("jack_client_close");
    const auto sampleRate = Find<decltype(jack_get_sample_rate)>("jack_get_sample_rate");
    if (openClient == nullptr || closeClient == nullptr || sampleRate == nullptr) return 0;
    QuietSoundLibraries();
    jack_status_t status{};
    jack_client_t* client = openClient("Sorvanta probe", JackNoStartServer, &status);
    if (client == nullptr) return 0;
    const auto rate = static_cast<int>(sampleRate(client));
    closeClient(client);
    return rate;
}
