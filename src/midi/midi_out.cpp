#include "midi/midi_out.h"

#include <time.h>

#include <algorithm>

#include "audio/monotonic_clock.h"

namespace {

// The due time of the messages the current thread sends; 0 outside a tick.
thread_local std::int64_t t_tickDueNs = 0;

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kProgramChange = 0xC0;

// Any thread. Moves a note by whole octaves into 0-127, so a strike and its release land on the
// same key.
int FoldNote(int note) {
    long long n = note;
    if (n < 0) n += ((-n + 11) / 12) * 12;
    if (n > 127) n -= ((n - 127 + 11) / 12) * 12;
    return static_cast<int>(n);
}

int Clamp7(int value) {
    return std::clamp(value, 0, 127);
}

// Any thread, service lock held. Every back end gets the message; none may allocate.
void SendToBackends(MidiOut& out, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                    std::int64_t dueNs) REQUIRES(out.mutex) {
    for (const auto& backend : out.backends) backend->SendAt(status, data1, data2, dueNs);
}

// Any thread, service lock held. The keyboard's channel: sounds as soon as each back end can.
void SendToBackendsAtOnce(MidiOut& out, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                          std::int64_t arrivedNs) REQUIRES(out.mutex) {
    for (const auto& backend : out.backends) backend->SendAtOnce(status, data1, data2, arrivedNs);
}

// Any thread, service lock held. Releases every tracked note, as many times as it was struck.
void ReleaseTracked(MidiOut& out) REQUIRES(out.mutex) {
    const std::int64_t nowNs = MonotonicNowNs();
    // The analysis does not follow the lock into the lambda, which runs here, under it.
    ReleaseSounding(out.sounding, [&](int channel, int note) NO_THREAD_SAFETY_ANALYSIS {
        SendToBackends(out, static_cast<std::uint8_t>(kNoteOn | channel),
                       static_cast<std::uint8_t>(note), 0, nowNs);
    });
}

// Any thread, service lock held.
void ReleasePlayAlong(MidiOut& out) REQUIRES(out.mutex) {
    InputMessage releases[kMaxHeldReleases];
    const int n = HeldKeysReleases(out.playAlongHeld, releases);
    const std::int64_t nowNs = MonotonicNowNs();
    for (int i = 0; i < n; ++i)
        SendToBackendsAtOnce(out, releases[i].status, releases[i].data1, releases[i].data2, nowNs);
}

// Any thread, service lock held.
void ResetOpen(MidiOut& out, bool playAlongToo) REQUIRES(out.mutex) {
    if (!out.open) return;
    ReleaseTracked(out);
    if (playAlongToo) ReleasePlayAlong(out);
    for (const auto& backend : out.backends) {
        backend->SilenceAll();
        backend->EndReceiverHolds(playAlongToo);
    }
    out.resets.fetch_add(1);
}

// Window thread, without the lock: an input thread may be waiting for it, and stops first. The
// window thread alone changes `open` and `backends`, so it reads them safely here.
void CloseInputs(MidiOut& out) NO_THREAD_SAFETY_ANALYSIS {
    if (out.open) {
        for (const auto& backend : out.backends) backend->CloseInput();
    }
}

}  // namespace

void MidiOutReset(MidiOut& out) {
    const CheckedLockHold lock(out.mutex);
    ResetOpen(out, false);
}

void MidiOutResetAll(MidiOut& out) {
    const CheckedLockHold lock(out.mutex);
    ResetOpen(out, true);
}

std::uint32_t ShortMessage(int status, int data1, int data2) {
    const std::uint32_t statusByte = static_cast<std::uint32_t>(status) & 0xFF;
    int first = Clamp7(data1);
    int second = Clamp7(data2);
    switch (statusByte & 0xF0) {
        case kNoteOn:
            first = FoldNote(data1);
            break;
        case kProgramChange:
            second = 0;
            break;
        default:
            break;
    }
    return statusByte | static_cast<std::uint32_t>(first) << 8 |
           static_cast<std::uint32_t>(second) << 16;
}

void MidiOutOpen(MidiOut& out, std::vector<std::unique_ptr<MidiBackend>> backends) {
    const CheckedLockHold lock(out.mutex);
    // A back end that could not be made (no port, no synthesizer) arrives as null: leave it out.
    std::erase(backends, nullptr);
    out.backends = std::move(backends);
    out.playAlongHeld = HeldKeys{};
    out.playAlongProgramChosen = false;
    out.sounding = SoundingNotes{};
    out.open = true;
}

TickDueTime::TickDueTime(std::int64_t dueNs) {
    t_tickDueNs = dueNs;
}
TickDueTime::~TickDueTime() {
    t_tickDueNs = 0;
}

std::int64_t TickDueNs() {
    return t_tickDueNs;
}

void MidiOutShortMsg(MidiOut& out, std::uint32_t message) {
    MidiOutShortMsgAt(out, message, t_tickDueNs);
}

void MidiOutShortMsgAt(MidiOut& out, std::uint32_t message, std::int64_t dueNs) {
    // Bytes above 127 (a message packed by hand) go through the same fold and clamp as
    // ShortMessage, so a back end never sees one.
    const std::uint32_t packed =
        ShortMessage(static_cast<int>(message & 0xFF), static_cast<int>((message >> 8) & 0xFF),
                     static_cast<int>((message >> 16) & 0xFF));
    const auto status = static_cast<std::uint8_t>(packed & 0xFF);
    const auto data1 = static_cast<std::uint8_t>((packed >> 8) & 0xFF);
    const auto data2 = static_cast<std::uint8_t>((packed >> 16) & 0xFF);
    const std::uint8_t kind = status & 0xF0;
    if (kind != kNoteOn && kind != kProgramChange) return;  // nothing else goes on the wire

    const CheckedLockHold lock(out.mutex);
    if (!out.open) return;
    if (kind == kNoteOn) CountNoteOn(out.sounding, status, data1, data2);
    SendToBackends(out, status, data1, data2, dueNs != 0 ? dueNs : MonotonicNowNs());
}

void MidiOutClockMessage(MidiOut& out, const std::uint8_t* bytes, int size, std::int64_t dueNs) {
    if (size < 1 || size > 3) return;
    const CheckedLockHold lock(out.mutex);
    if (!out.open) return;
    const std::int64_t due = dueNs != 0 ? dueNs : MonotonicNowNs();
    for (auto& backend : out.backends) backend->SendClock(bytes, size, due);
}

InputMessage MidiOutPlayAlong(MidiOut& out, const InputMessage& message, std::int64_t dueNs,
                              int sounds) {
    const CheckedLockHold lock(out.mutex);
    if (!out.open) return message;
    const InputMessage played = HeldKeysPlay(out.playAlongHeld, message, sounds);
    if ((played.status & 0xF0) == kProgramChange) out.playAlongProgramChosen = true;
    SendToBackendsAtOnce(out, played.status, played.data1 & 0x7F, played.data2 & 0x7F,
                         dueNs != 0 ? dueNs : MonotonicNowNs());
    return played;
}

void MidiOutPlayAlongProgram(MidiOut& out, int program) {
    const CheckedLockHold lock(out.mutex);
    if (!out.open || out.playAlongProgramChosen) return;
    const auto status = static_cast<std::uint8_t>(kProgramChange | kInputChannel);
    const auto wire = static_cast<std::uint8_t>(Clamp7(program));
    const std::int64_t nowNs = MonotonicNowNs();
    for (const auto& backend : out.backends) {
        if (backend->SoundsPlayAlongProgram()) backend->SendAtOnce(status, wire, 0, nowNs);
    }
}

void MidiOutPlayAlongRelease(MidiOut& out) {
    const CheckedLockHold lock(out.mutex);
    if (out.open) ReleasePlayAlong(out);
}

int ShortMessageSize(std::uint8_t status) {
    const std::uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}

void MidiOutClose(MidiOut& out) {
    CloseInputs(out);
    const CheckedLockHold lock(out.mutex);
    if (!out.open) return;
    // Normally the output was reset just before; anything struck since still gets its release,
    // so an external synthesizer is not left holding a note.
    ReleaseTracked(out);
    ReleasePlayAlong(out);
    for (const auto& backend : out.backends) backend->EndReceiverHolds(true);
    // The last first: the port, which waits until its server has carried the releases, goes before
    // the synthesizer, whose closing may take long.
    while (!out.backends.empty()) out.backends.pop_back();
    out.open = false;
}

void SendNoteOn(MidiOut& out, int channel, int note, int velocity) {
    MidiOutShortMsg(out, ShortMessage(kNoteOn + ((channel - 1) & 0x0F), note, velocity));
}

void SendProgramChange(MidiOut& out, int channel, int program) {
    MidiOutShortMsg(out, ShortMessage(kProgramChange + ((channel - 1) & 0x0F), program, 0));
}

SoundProblem MidiOutSoundProblem(MidiOut& out) {
    const CheckedLockHold lock(out.mutex);
    if (out.missingSynth != SoundProblem::None) return out.missingSynth;
    for (const auto& backend : out.backends) {
        const SoundProblem problem = backend->Problem();
        if (problem != SoundProblem::None) return problem;
    }
    return SoundProblem::None;
}

int MidiOutHeldKeys(MidiOut& out, int* notes) {
    const CheckedLockHold lock(out.mutex);
    int count = 0;
    for (int note = 0; note < 128; ++note) {
        if (out.playAlongHeld.sounds[note] != 0) notes[count++] = note;
    }
    return count;
}
