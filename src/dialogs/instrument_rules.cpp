/*
 * Holds the instrument names and the two lookups that lead from a document to them: which field
 * has the edited part's program, and which row a stored number means. Table position is the link,
 * as the entry at index i names program i + 1.
 */
#include "dialogs/instrument_rules.h"

namespace {

// Order matters: the number in each text is only part of the label and nothing checks it against
// the position, so a misplaced entry would show one program and stand for another. An entry too
// many fails to compile, but one too few leaves a null pointer at the end.
constexpr const char* kInstrumentNames[kInstrumentCount] = {
    "001 - Acoustic Piano", "002 - Bright Piano", "003 - Electric Grand Piano",
    "004 - Honky-tonk Piano", "005 - Electric Piano", "006 - Electric Piano 2", "007 - Harpsichord",
    "008 - Clavi", "009 - Celesta", "010 - Glockenspiel", "011 - Musical box", "012 - Vibraphone",
    "013 - Marimba", "014 - Xylophone", "015 - Tubular Bell", "016 - Dulcimer",
    "017 - Drawbar Organ", "018 - Percussive Organ", "019 - Rock Organ", "020 - Church organ",
    "021 - Reed organ", "022 - Accordion", "023 - Harmonica", "024 - Tango Accordion",
    "025 - Acoustic Guitar (Nylon)", "026 - Acoustic Guitar (Steel)",
    "027 - Electric Guitar (Jazz)", "028 - Electric Guitar (Clean)",
    "029 - Electric Guitar (Muted)", "030 - Overdriven Guitar", "031 - Distortion Guitar",
    "032 - Guitar harmonics", "033 - Acoustic Bass", "034 - Electric Bass (Finger)",
    "035 - Electric Bass (Pick)", "036 - Fretless Bass", "037 - Slap Bass 1", "038 - Slap Bass 2",
    "039 - Synth Bass 1", "040 - Synth Bass 2", "041 - Violin", "042 - Viola", "043 - Cello",
    "044 - Double bass", "045 - Tremolo Strings", "046 - Pizzicato Strings",
    "047 - Orchestral Harp", "048 - Timpani", "049 - String Ensemble 1", "050 - String Ensemble 2",
    "051 - Synth Strings 1", "052 - Synth Strings 2", "053 - Voice Aahs", "054 - Voice Oohs",
    "055 - Synth Voice", "056 - Orchestra Hit", "057 - Trumpet", "058 - Trombone", "059 - Tuba",
    "060 - Muted Trumpet", "061 - French horn", "062 - Brass Section", "063 - Synth Brass 1",
    "064 - Synth Brass 2", "065 - Soprano Sax", "066 - Alto Sax", "067 - Tenor Sax",
    "068 - Baritone Sax", "069 - Oboe", "070 - English Horn", "071 - Bassoon", "072 - Clarinet",
    "073 - Piccolo", "074 - Flute", "075 - Recorder", "076 - Pan Flute", "077 - Blown Bottle",
    "078 - Shakuhachi", "079 - Whistle", "080 - Ocarina", "081 - Lead 1 (Square)",
    "082 - Lead 2 (Sawtooth)", "083 - Lead 3 (Calliope)", "084 - Lead 4 (Chiff)",
    "085 - Lead 5 (Charang)", "086 - Lead 6 (Voice)", "087 - Lead 7 (Fifths)",
    "088 - Lead 8 (Bass + Lead)", "089 - Pad 1 (New Age)", "090 - Pad 2 (Warm)",
    "091 - Pad 3 (Polysynth)", "092 - Pad 4 (Choir)", "093 - Pad 5 (Bowed)",
    "094 - Pad 6 (Metallic)", "095 - Pad 7 (Halo)", "096 - Pad 8 (Sweep)", "097 - FX 1 (Rain)",
    "098 - FX 2 (Soundtrack)", "099 - FX 3 (Crystal)", "100 - FX 4 (Atmosphere)",
    "101 - FX 5 (Brightness)", "102 - FX 6 (Goblins)", "103 - FX 7 (Echoes)", "104 - FX 8 (Sci-Fi)",
    "105 - Sitar", "106 - Banjo", "107 - Shamisen", "108 - Koto", "109 - Kalimba", "110 - Bagpipe",
    "111 - Fiddle", "112 - Shanai", "113 - Tinkle Bell", "114 - Agogo", "115 - Steel Drums",
    "116 - Woodblock", "117 - Taiko Drum", "118 - Melodic Tom", "119 - Synth Drum",
    "120 - Reverse Cymbal", "121 - Guitar Fret Noise", "122 - Breath Noise", "123 - Seashore",
    "124 - Bird Tweet", "125 - Telephone Ring", "126 - Helicopter", "127 - Applause",
    "128 - Gunshot",
};

}  // namespace

// The span views the static table without copying, so it stays valid for the whole run.
std::span<const char* const> InstrumentNames() { return kInstrumentNames; }

// Only selector 1 means the bass; 0, 2 or any other value gives the treble program. The result
// refers into doc, so it must not be used after doc is gone.
const FieldText& EditedProgram(const ThemeDocument& doc, int partSelector) {
    return partSelector == 1 ? doc.bassProgram : doc.trebleProgram;
}

// A number outside the table gives an empty result, not the nearest row: 0 and kInstrumentCount +
// 1 are both empty.
std::optional<int> InstrumentListIndex(int storedProgram) {
    if (storedProgram < 1 || storedProgram > kInstrumentCount) return std::nullopt;
    // Stored 1 becomes 0, the first row, and stored 41 becomes 40, where the table has "041 -
    // Violin".
    return storedProgram - 1;
}
