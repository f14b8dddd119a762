// Any bytes as a theme file: read them, rebuild the harmony and play two passes of the block chords
// and two of the arpeggios into the recording back end, then stop. What must hold for every input:
//   - every document field ends within its capacity and holds what the reading rules give it (the
//     file reader, which takes the bytes in pieces, agrees with the text reader);
//   - a document whose fields are all filled saves and reads back unchanged;
//   - every MIDI data byte that leaves the output is 0-127, and only note-ons and program changes
//   go;
//   - a loop ends in the state the one before it ended in; in either mode it strikes no key more
//     often than it releases it (no note piles up while playing); once playback stops no note is
//     left sounding;
//   - no sanitizer report.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_fields.h"
#include "fuzz_check.h"
#include "midi/midi_out.h"
#include "midi/recording_out.h"
#include "playback/control.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "rules/display_texts.h"
#include "themefile/theme_file.h"

namespace {

constexpr int kPasses = 2;

// The fuzzing thread. White space as the reading rules count it (the "C" locale's isspace).
bool IsSeparator(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The fuzzing thread. The reading rules, written out plainly: tokens are the runs of non-white
// bytes; token k's field takes the token up to its first NUL, cut to the field's length.
void CheckFieldsFollowTheReadingRules(std::string_view bytes, const ThemeDocument& doc) {
    std::size_t at = 0;
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        while (at < bytes.size() && IsSeparator(static_cast<unsigned char>(bytes[at]))) ++at;
        const std::size_t start = at;
        while (at < bytes.size() && !IsSeparator(static_cast<unsigned char>(bytes[at]))) ++at;
        std::string_view token = bytes.substr(start, at - start);
        token = token.substr(0, token.find('\0'));
        ThemeDocument probe;
        const std::size_t maxLength = FieldAt(probe, k).maxLength;
        if (token.size() > maxLength) token = token.substr(0, maxLength);
        if (FieldTextAt(doc, k) != token)
            FuzzFailure("a field does not hold its token", std::to_string(k).c_str());
    }
}

// The fuzzing thread.
void CheckEveryFieldTerminated(const ThemeDocument& doc) {
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        if (!FieldIsClean(doc, k)) {
            FuzzFailure("a field is not terminated within its capacity",
                        FieldAt(const_cast<ThemeDocument&>(doc), k).name);
        }
    }
}

// The fuzzing thread.
bool SameFields(const ThemeDocument& a, const ThemeDocument& b) {
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        if (FieldTextAt(a, k) != FieldTextAt(b, k)) return false;
    }
    return true;
}

// The fuzzing thread. The same bytes through the file reader, which reads 16 KB pieces and stops
// after the 25th token. An anonymous in-memory file stands in for a theme on disk.
void CheckFileReaderAgrees(std::string_view bytes, const ThemeDocument& fromText) {
    static const int fd = memfd_create("theme", MFD_CLOEXEC);  // one for the whole run
    if (fd < 0) return;
    if (ftruncate(fd, 0) != 0) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (put <= 0) return;
        done += static_cast<std::size_t>(put);
    }
    ThemeDocument fromFile;
    FUZZ_CHECK(ReadThemeFile("/proc/self/fd/" + std::to_string(fd), fromFile),
               "the file reader failed");
    FUZZ_CHECK(fromFile.themeName == nullptr, "the file reader set a theme name");
    CheckEveryFieldTerminated(fromFile);
    FUZZ_CHECK(SameFields(fromFile, fromText), "the file reader and the text reader disagree");
}

// The fuzzing thread. Fields without white space or NUL (as read) and none empty: the saved text
// has exactly their 25 tokens.
void CheckSaveReadsBack(const ThemeDocument& doc) {
    for (int k = 0; k < kDocumentFieldCount; ++k) {
        if (FieldTextAt(doc, k).empty()) return;  // an empty field has no token of its own
    }
    const std::string saved = ThemeFileText(doc);
    FUZZ_CHECK(!saved.ends_with("\r\n"), "the saved text ends with a line break");
    FUZZ_CHECK(SameFields(ReadThemeText(saved), doc), "the saved theme does not read back");
}

// Per channel and note, how many strikes are not yet released, replayed from the recording as a
// synthesizer would count them: a release of a key that does not sound takes nothing back.
struct SoundingCount {
    int count[16][128] = {};
    int total = 0;

    // The fuzzing thread.
    void Add(const RecordedMessage& m) {
        if ((m.status & 0xF0) != 0x90) return;
        int& c = count[m.status & 0x0F][m.data1 & 0x7F];
        if (m.data2 > 0) {
            ++c;
            ++total;
        } else if (c > 0) {
            --c;
            --total;
        }
    }
};

// The fuzzing thread. Every message a back end got is a note-on, a program change or the mark of
// a reset, with data bytes of 0-127.
void CheckMessages(const std::vector<RecordedMessage>& messages, std::size_t from) {
    for (std::size_t i = from; i < messages.size(); ++i) {
        const RecordedMessage& m = messages[i];
        FUZZ_CHECK(m.data1 <= 127 && m.data2 <= 127, "a MIDI data byte is above 127");
        const int kind = m.status & 0xF0;
        FUZZ_CHECK(m.status == 0 || kind == 0x90 || kind == 0xC0,
                   "a message other than note-on or program change");
        if (kind == 0xC0) FUZZ_CHECK(m.data2 == 0, "a program change with a second data byte");
    }
}

// The fuzzing thread. Fires `ticksPerPass` ticks `kPasses` times. A pass starts at slot 0 step 0
// and ends there, in the same playback state from the second pass on, so every later pass repeats
// the second one: a key struck more often than released in it would pile up from loop to loop.
void PlayPasses(Engine& engine, ManualTimer& timer, Recording& recording, SoundingCount& sounding,
                std::size_t& counted, int ticksPerPass) {
    PlaybackCounters afterPass[kPasses];
    for (int pass = 0; pass < kPasses; ++pass) {
        int balance[16][128] = {};  // strikes less releases in this pass, per channel and key
        for (int t = 0; t < ticksPerPass; ++t) timer.Fire();
        for (; counted < recording.messages.size(); ++counted) {
            const RecordedMessage& m = recording.messages[counted];
            sounding.Add(m);
            if ((m.status & 0xF0) == 0x90)
                balance[m.status & 0x0F][m.data1 & 0x7F] += m.data2 > 0 ? 1 : -1;
        }
        afterPass[pass] = engine.counters;
        if (pass == 0) continue;
        const PlaybackCounters& before = afterPass[pass - 1];
        const PlaybackCounters& now = afterPass[pass];
        FUZZ_CHECK(now.slot == before.slot && now.step == before.step &&
                       now.previousSlot == before.previousSlot && now.lowNotes == before.lowNotes,
                   "a loop does not end in the state the one before ended in");
        for (const auto& channel : balance) {
            for (const int keyBalance : channel)
                FUZZ_CHECK(keyBalance <= 0, "notes pile up from one loop to the next");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const ThemeDocument doc = ReadThemeText(bytes);
    FUZZ_CHECK(doc.themeName == nullptr, "the text reader set a theme name");
    CheckEveryFieldTerminated(doc);
    CheckFieldsFollowTheReadingRules(bytes, doc);
    CheckFileReaderAgrees(bytes, doc);
    CheckSaveReadsBack(doc);

    CellTexts cells;
    BuildCellTexts(doc, cells);
    for (const std::string& label : cells.chord)
        FUZZ_CHECK(label.size() < ChordLabel::capacity, "a chord label is too long");

    // One recording for the whole run, cleared for each input: the back end reserves room for
    // hours of playback when it is made, which is then already there.
    static Recording recording;
    recording.messages.clear();

    ManualTimer timer;
    auto engine = std::make_unique<Engine>(timer);
    engine->doc = doc;
    {
        std::vector<std::unique_ptr<MidiBackend>> backends;
        backends.push_back(MakeRecordingBackend(recording));
        MidiOutOpen(engine->midi, std::move(backends));
    }

    SoundingCount sounding;
    std::size_t counted = 0;
    StartPlayback(*engine, false);
    PlayPasses(*engine, timer, recording, sounding, counted, kSlotCount);
    StartPlayback(*engine, true);  // stops the block chords first
    const int steps = engine->pattern.steps;
    PlayPasses(*engine, timer, recording, sounding, counted,
               kSlotCount * (steps >= 1 && steps <= kMaxPatternSteps ? steps : 1));
    SendWindowMessage(*engine, WM_STOPPLAYBACK);
    FUZZ_CHECK(!timer.armed(), "a timer is still armed after Stop");

    for (; counted < recording.messages.size(); ++counted)
        sounding.Add(recording.messages[counted]);
    FUZZ_CHECK(sounding.total == 0, "a note is left sounding after Stop");
    CheckMessages(recording.messages, 0);
    CheckEveryFieldTerminated(engine->doc);

    MidiOutClose(engine->midi);
    return 0;
}
