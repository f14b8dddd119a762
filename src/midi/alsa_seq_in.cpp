#include "midi/alsa_seq_in.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <vector>

#include "audio/monotonic_clock.h"
#include "midi/midi_out.h"
#include "midi/seq_connect.h"

struct AlsaInput {
    snd_seq_t* seq = nullptr;
    int client = -1;
    int port = -1;
    int stopFd = -1;  // written by the window thread to end the input thread
    snd_midi_event_t* decoder = nullptr;
    PlayAlongSink sink;
    MidiInParser parser;  // the input thread's
    std::thread thread;
};

namespace {

constexpr const char* kInputName = "Sorvanta in";
constexpr long kDecodeBytes = 256;

// The opening thread or the input thread: a port as the sequencer describes it.
SeqPortInfo PortInfo(const snd_seq_port_info_t* info, const char* clientName) {
    SeqPortInfo port;
    port.client = snd_seq_port_info_get_client(info);
    port.port = snd_seq_port_info_get_port(info);
    port.capability = snd_seq_port_info_get_capability(info);
    port.hardware = (snd_seq_port_info_get_type(info) & SND_SEQ_PORT_TYPE_HARDWARE) != 0;
    port.clientName = clientName != nullptr ? clientName : "";
    port.portName = snd_seq_port_info_get_name(info);
    return port;
}

// The opening thread. Every port of the sequencer as the rule reads it.
std::vector<SeqPortInfo> ListPorts(snd_seq_t* seq) {
    std::vector<SeqPortInfo> ports;
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        snd_seq_port_info_set_client(port, snd_seq_client_info_get_client(client));
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
            ports.push_back(PortInfo(port, snd_seq_client_info_get_name(client)));
    }
    return ports;
}

// The input thread. A port that just appeared, joined when the rule says so.
void JoinIfSource(AlsaInput& input, int client, int port) {
    snd_seq_port_info_t* info = nullptr;
    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_alloca(&info);
    snd_seq_client_info_alloca(&clientInfo);
    if (snd_seq_get_any_port_info(input.seq, client, port, info) < 0) return;
    const char* name = snd_seq_get_any_client_info(input.seq, client, clientInfo) >= 0
                           ? snd_seq_client_info_get_name(clientInfo)
                           : nullptr;
    if (ShouldJoinSource(PortInfo(info, name), input.client))
        snd_seq_connect_from(input.seq, input.port, client, port);
}

// The input thread. One event of the sequencer.
void Handle(AlsaInput& input, const snd_seq_event_t* event) {
    switch (event->type) {
        case SND_SEQ_EVENT_PORT_START:
            JoinIfSource(input, event->data.addr.client, event->data.addr.port);
            return;
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED:
            // A source that went away may have held keys down.
            if (input.sink.out != nullptr) MidiOutPlayAlongRelease(*input.sink.out);
            return;
        default:
            break;
    }
    unsigned char bytes[kDecodeBytes];
    const long size = snd_midi_event_decode(input.decoder, bytes, kDecodeBytes, event);
    if (size <= 0) return;
    PlayAlongDeliver(input.sink, input.parser, bytes, static_cast<std::size_t>(size),
                     MonotonicNowNs());
}

// The input thread. The sequencer does not say how many events an overrun lost: it counts one.
void Overrun(AlsaInput& input) {
    input.parser = MidiInParser{};
    snd_midi_event_reset_decode(input.decoder);
    if (input.sink.out == nullptr) return;
    input.sink.out->playAlongDropped.fetch_add(1, std::memory_order_relaxed);
    MidiOutPlayAlongRelease(*input.sink.out);
}

// The input thread. Waits on the sequencer and the stop signal; never on the output's lock
// longer than a message takes.
void Run(AlsaInput& input) {
    const int seqFds = snd_seq_poll_descriptors_count(input.seq, POLLIN);
    std::vector<pollfd> fds(static_cast<std::size_t>(seqFds) + 1);
    snd_seq_poll_descriptors(input.seq, fds.data(), static_cast<unsigned>(seqFds), POLLIN);
    fds.back() = {input.stopFd, POLLIN, 0};
    for (;;) {
        if (poll(fds.data(), fds.size(), -1) < 0) continue;
        if (fds.back().revents != 0) return;
        snd_seq_event_t* event = nullptr;
        for (;;) {
            const int got = snd_seq_event_input(input.seq, &event);
            if (got == -ENOSPC) {
                // The input overran and lost events, releases perhaps: let go of what the keys
                // hold and start afresh, as the JACK input does.
                Overrun(input);
                continue;
            }
            if (got < 0 || event == nullptr) break;
            Handle(input, event);
            if (snd_seq_event_input_pending(input.seq, 0) <= 0) break;
        }
    }
}

// The opening thread or the window thread: stops and joins the input thread, then frees the input.
void Destroy(AlsaInput* input) {
    if (input->thread.joinable()) {
        const std::uint64_t one = 1;
        if (write(input->stopFd, &one, sizeof one) < 0) {
        }
        input->thread.join();
    }
    if (input->decoder != nullptr) snd_midi_event_free(input->decoder);
    if (input->seq != nullptr) snd_seq_close(input->seq);
    if (input->stopFd >= 0) close(input->stopFd);
    delete input;
}

}  // namespace

void AlsaInputDeleter::operator()(AlsaInput* input) const {
    Destroy(input);
}

AlsaInputHandle OpenAlsaInput(const PlayAlongSink& sink) {
    AlsaInputHandle input(new AlsaInput);
    input->sink = sink;
    input->stopFd = eventfd(0, EFD_CLOEXEC);
    if (input->stopFd < 0) return nullptr;
    if (snd_seq_open(&input->seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0) {
        input->seq = nullptr;
        return nullptr;
    }
    snd_seq_set_client_name(input->seq, kInputName);
    input->client = snd_seq_client_id(input->seq);
    input->port = snd_seq_create_simple_port(
        input->seq, kInputName, SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (input->port < 0) return nullptr;
    if (snd_midi_event_new(kDecodeBytes, &input->decoder) < 0) {
        input->decoder = nullptr;
        return nullptr;
    }
    snd_midi_event_no_status(input->decoder, 1);  // whole messages, each with its status
    // New ports are announced on the system client's announce port.
    snd_seq_connect_from(input->seq, input->port, SND_SEQ_CLIENT_SYSTEM,
                         SND_SEQ_PORT_SYSTEM_ANNOUNCE);
    for (const SeqAddress& source : SourcesToJoin(ListPorts(input->seq), input->client))
        snd_seq_connect_from(input->seq, input->port, source.client, source.port);
    try {
        AlsaInput* raw = input.get();
        input->thread = std::thread([raw] { Run(*raw); });
    } catch (const std::system_error&) {
        return nullptr;
    }
    return input;
}
