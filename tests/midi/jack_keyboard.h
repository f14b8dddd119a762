// A keyboard of a test's own on JACK: a client whose MIDI output plays into the program's input
// "Sorvanta in" and whose input, when asked for, keeps in order every three-byte message of the
// program's port "Sorvanta". The program's client is "Sorvanta", or "Sorvanta-N" when the built-in
// synthesizer's audio client took the name first.
#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

class JackKeyboard {
  public:
    static constexpr int kCapacity = 8192;

    // Empty when connected (the program's ports may take up to `seconds` to appear), otherwise
    // why not. With `listen`, the port "Sorvanta" is heard too.
    std::string Open(const char* name, bool listen, double seconds = 30) {
        jack_status_t status{};
        client_ = jack_client_open(name, JackNoStartServer, &status);
        if (client_ == nullptr) return "cannot open the keyboard's JACK client";
        out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (out_ == nullptr || in_ == nullptr) return "cannot register the keyboard's ports";
        jack_set_process_callback(client_, Process, this);
        jack_set_xrun_callback(client_, Xrun, this);
        if (jack_activate(client_) != 0) return "cannot activate the keyboard";
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            const std::string input = Port("^Sorvanta(-[0-9]+)?:Sorvanta in$", JackPortIsInput);
            const std::string output = Port("^Sorvanta(-[0-9]+)?:Sorvanta$", JackPortIsOutput);
            if (!input.empty() && jack_connect(client_, jack_port_name(out_), input.c_str()) == 0 &&
                (!listen ||
                 (!output.empty() &&
                  jack_connect(client_, output.c_str(), jack_port_name(in_)) == 0))) {
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "no ports Sorvanta in and Sorvanta to connect";
    }
    ~JackKeyboard() {
        if (client_ != nullptr) jack_client_close(client_);
    }

    // Any thread but the process thread: sent in the next cycle, in the order played. At most
    // kCapacity messages may wait at once.
    void Play(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
        const int n = queued_.load(std::memory_order_relaxed);
        pending_[n % kCapacity] = {status, data1, data2};
        queued_.store(n + 1, std::memory_order_release);
    }
    // What came from "Sorvanta": how many messages (at most kCapacity are kept), and each.
    int heard() const { return heard_.load(std::memory_order_acquire); }
    const std::array<std::uint8_t, 3>& Heard(int i) const { return log_[i]; }
    // The cycles the server reported late: in one, a message can be lost on the way.
    int xruns() const { return xruns_.load(std::memory_order_acquire); }

  private:
    std::string Port(const char* pattern, unsigned long flags) {
        const char** ports = jack_get_ports(client_, pattern, JACK_DEFAULT_MIDI_TYPE, flags);
        std::string found = ports != nullptr && ports[0] != nullptr ? ports[0] : "";
        jack_free(ports);
        return found;
    }

    // JACK's notification thread.
    static int Xrun(void* self) {
        static_cast<JackKeyboard*>(self)->xruns_.fetch_add(1, std::memory_order_acq_rel);
        return 0;
    }

    // JACK's process thread.
    static int Process(jack_nframes_t frames, void* self) {
        auto& keys = *static_cast<JackKeyboard*>(self);
        void* out = jack_port_get_buffer(keys.out_, frames);
        jack_midi_clear_buffer(out);
        const int queued = keys.queued_.load(std::memory_order_acquire);
        for (int& i = keys.sent_; i < queued; ++i) {
            if (jack_midi_event_write(out, 0, keys.pending_[i % kCapacity].data(), 3) != 0) break;
        }
        void* in = jack_port_get_buffer(keys.in_, frames);
        for (jack_nframes_t e = 0; e < jack_midi_get_event_count(in); ++e) {
            jack_midi_event_t event;
            const int n = keys.heard_.load(std::memory_order_relaxed);
            if (jack_midi_event_get(&event, in, e) != 0 || event.size != 3 || n >= kCapacity)
                continue;
            keys.log_[n] = {event.buffer[0], event.buffer[1], event.buffer[2]};
            keys.heard_.store(n + 1, std::memory_order_release);
        }
        return 0;
    }

    jack_client_t* client_ = nullptr;
    jack_port_t* out_ = nullptr;
    jack_port_t* in_ = nullptr;
    std::array<std::array<std::uint8_t, 3>, kCapacity> pending_{};
    std::atomic<int> queued_{0};
    int sent_ = 0;  // the process thread's
    std::array<std::array<std::uint8_t, 3>, kCapacity> log_{};
    std::atomic<int> heard_{0};
    std::atomic<int> xruns_{0};
};
