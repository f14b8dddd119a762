// Any bytes as a chord code: the shared reader, the resolution of a slot, the cell label, and the
// chord dialog's reading of a stored code and its building of one. What must hold for every input:
//   - the label ends within its 30-byte buffer and is one of the numeral labels ("VII7/3" at most);
//   - a code with a prefix and a degree 1-7 resolves to a chord, any other code to an empty slot,
//     and the dialog opens on that code with the same key, degree, seventh and inversion;
//   - whatever the dialog reads, the code it builds is terminated, fits its buffer and is one the
//     resolution reads in full (prefix, degree 1-7, inversion digit), and reading it again gives
//     the same choices with the defaults filled in;
//   - confirming the dialog with the code stores it as a slot holds it (cut at a NUL and to 29
//     bytes) and resolves that slot as the resolution does;
//   - no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "harmony/chord_code.h"
#include "harmony/key_tables.h"
#include "harmony/pitch_frame.h"
#include "harmony/resolve.h"
#include "harmony/voicing.h"
#include "playback/edits.h"
#include "playback/engine.h"
#include "playback/manual_timer.h"
#include "rules/chord_rules.h"
#include "rules/display_texts.h"

namespace {

constexpr int kSlotCodeOfMeasure3 = 30;  // playing position 4
constexpr int kPositionOfMeasure3 = 4;

// The fuzzing thread.
void CheckLabel(std::string_view code) {
    ChordLabel label;
    ChordCodeLabel(code, label);
    CheckTerminated(label, "chord label");
    const std::string_view text = label.view();
    FUZZ_CHECK(text.size() <= 6, "a chord label longer than VII7/3");
    FUZZ_CHECK(text.find_first_not_of("IV7/123") == std::string_view::npos,
               "a chord label with a stray character");
}

// The fuzzing thread. The choices the dialog opens with for a code that resolves to a chord.
void CheckDialogShowsWhatPlays(const ChordCodeReading& reading, const ChordSelection& selection) {
    FUZZ_CHECK(
        selection.relatedRadio == kFirstRelatedRadio + static_cast<int>(reading.prefix.related),
        "the dialog shows another related key than the one that plays");
    const int degree = reading.degree - '0';
    const int degreeRadio = (reading.seventh ? kFirstSeventhRadio : kFirstTriadRadio) + degree - 1;
    FUZZ_CHECK(selection.degreeRadio == degreeRadio,
               "the dialog shows another degree than the one that plays");
    constexpr int kRadioOfDigit[4] = {kFirstInversionRadio + 3, kFirstInversionRadio,
                                      kFirstInversionRadio + 1, kFirstInversionRadio + 2};
    const bool digit = reading.inversion >= '0' && reading.inversion <= '3';
    FUZZ_CHECK(selection.inversionRadio == (digit ? kRadioOfDigit[reading.inversion - '0'] : 0),
               "the dialog shows another inversion than the one that plays");
}

// The fuzzing thread. What the dialog builds from `selection` and what reading it again gives.
void CheckBuiltCode(const ChordSelection& selection) {
    const BuiltChordCode built = BuildChordCode(selection);
    CheckTerminated(built, "built chord code");
    const ChordCodeReading reading = ReadChordCode(built.view());
    FUZZ_CHECK(reading.prefix.recognised, "a built code without a prefix");
    FUZZ_CHECK(reading.degree >= '1' && reading.degree <= '7', "a built code without a degree");
    FUZZ_CHECK(reading.inversion >= '0' && reading.inversion <= '3',
               "a built code without an inversion");

    ChordSelection filled = selection;
    if (filled.relatedRadio < kFirstRelatedRadio ||
        filled.relatedRadio >= kFirstRelatedRadio + kRelatedKeyCount)
        filled.relatedRadio = kFirstRelatedRadio;
    if (filled.degreeRadio < kFirstTriadRadio || filled.degreeRadio >= kFirstSeventhRadio + 7)
        filled.degreeRadio = kFirstTriadRadio;
    if (filled.inversionRadio < kFirstInversionRadio ||
        filled.inversionRadio >= kFirstInversionRadio + 4)
        filled.inversionRadio = kFirstInversionRadio + 3;
    FUZZ_CHECK(ReadChordSelection(built.view()) == filled,
               "a built code reads back as other choices");

    ChordSelection cleared = selection;
    cleared.clear = true;
    FUZZ_CHECK(BuildChordCode(cleared) == "0", "clearing does not build the empty code");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    const ChordCodeReading reading = ReadChordCode(code);
    FUZZ_CHECK(reading.prefix.recognised == (reading.prefix.length > 0), "a prefix of no length");
    FUZZ_CHECK(reading.prefix.length <= 2, "a prefix longer than two letters");
    const bool namesChord =
        reading.prefix.recognised && reading.degree >= '1' && reading.degree <= '7';

    CheckLabel(code);

    const ChordSelection selection = ReadChordSelection(code);
    if (namesChord) CheckDialogShowsWhatPlays(reading, selection);
    CheckBuiltCode(selection);

    ManualTimer timer;
    auto engine = std::make_unique<Engine>(timer);
    SetDocumentDefaults(engine->doc);
    // A major and a minor key, at the default range note and at the lowest one.
    for (const int key : {0, 12}) {
        for (const int rangeNote : {60, 0}) {
            SetPitchFrame(engine->frame, rangeNote);
            BuildKeyTables(engine->tables, engine->frame, key);
            ResolveSlot(engine->resolved, engine->tables, 0, code);
            const ResolvedSlot& slot = engine->resolved[0];
            FUZZ_CHECK(slot.inversion <= 3, "an inversion outside 0-3");
            if (rangeNote == 60)
                FUZZ_CHECK(HoldsChord(slot) == namesChord,
                           "a slot holds a chord its code does not name");
            if (!namesChord) {
                for (const Note note : slot.chord)
                    FUZZ_CHECK(note == 0, "an empty slot with a note");
            }
            VoiceProgression(engine->voiced, engine->resolved);
        }
    }

    // The dialog's OK: the code goes into measure 3 as its text (up to a NUL) and is resolved.
    SetPitchFrame(engine->frame, 60);
    const std::string asText(code);
    ApplyChordCode(*engine, kSlotCodeOfMeasure3, asText.c_str());
    const FieldText& stored = SlotText(engine->doc, kPositionOfMeasure3);
    CheckTerminated(stored, "the chord slot");
    FieldText expected;
    expected.set(code);
    FUZZ_CHECK(stored.view() == expected.view(), "the slot does not hold the confirmed code");
    FUZZ_CHECK(InitialChordSelection(engine->doc, kSlotCodeOfMeasure3) ==
                   ReadChordSelection(stored.view()),
               "the dialog opens on another code than the slot holds");
    const ResolvedSlot confirmed = engine->resolved[kPositionOfMeasure3];
    ResolveSlot(engine->resolved, engine->tables, 0, stored.view());
    for (int n = 0; n < 4; ++n)
        FUZZ_CHECK(engine->resolved[0].chord[n] == confirmed.chord[n],
                   "the confirmed slot resolved differently");
    return 0;
}
