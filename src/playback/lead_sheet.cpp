/*
 * Turns a theme and a played melody into a lead sheet in MusicXML: one voice with chord symbols
 * above it. SlotChordNames names the slots' chords, ThemeLeadSheet places those names on a tick
 * timeline and sets key, meter and tempo but adds no notes, and MusicXmlText writes the sheet out.
 * The writer picks a sixteenth or triplet grid for each quarter, snaps the notes to it, thins them
 * to a single line, cuts that line at bar lines and chord changes, and then emits the pieces
 * measure by measure. Each stage relies on the one before: the pieces must cover the whole length
 * without gaps for measures and chords to fall right.
 */
#include "playback/lead_sheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "document/meters.h"
#include "harmony/pitch_frame.h"
#include "playback/midi_grid.h"

namespace {

constexpr int kQuarter = kTicksPerQuarter;
constexpr int kSixteenth = kQuarter / 4;
constexpr int kTripletEighth = kQuarter / 3;
// MusicXML divisions a quarter note: sixteenths (3) and eighth triplets (4) both whole.
constexpr int kDivisions = 12;
// 40 ticks at 480 a quarter; durations are divided by this, so each note value has to be a
// multiple of it.
constexpr int kTicksPerDivision = kQuarter / kDivisions;

// Any thread. The key signature's sharps (above 0) or flats (below) of key 0-23.
int Fifths(int key) {
    static constexpr int kFifths[12] = {0, 7, 2, -3, 4, -1, 6, 1, -4, 3, -2, 5};
    // Keys 12-23 share the signature of the key twelve below: 14 gives entry 2, two sharps. The
    // second modulo folds a negative key into the table, so -1 reads entry 11.
    return kFifths[((key % 12) + 12) % 12];
}

const char kLetters[] = "CDEFGAB";

void Append(std::string& out, const char* text) {
    out += text;
}
void Append(std::string& out, const std::string& text) {
    out += text;
}
std::string Number(long long value) {
    return std::to_string(value);
}
// For text that goes into elements and into double-quoted attributes, which is why the double
// quote is replaced and the apostrophe can stay.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A note value: its ticks, MusicXML type and dot.
struct NoteValue {
    int ticks;
    const char* type;
    bool dot;
};
// Longest first, because AppendPiece takes the first value that fits. The last entry is one
// sixteenth, so any whole number of sixteenths can be made up from the list.
constexpr NoteValue kValues[] = {
    {2880, "whole", true}, {1920, "whole", false},  {1440, "half", true},
    {960, "half", false},  {720, "quarter", true},  {480, "quarter", false},
    {360, "eighth", true}, {240, "eighth", false},  {120, "16th", false},
};

// The chord symbol's kind (MusicXML's value, and our own text for it) of a quality.
struct Kind {
    const char* quality;
    const char* value;
    bool sharpFifth;  // maj7#5: a major seventh chord with its fifth raised
};
constexpr Kind kKinds[] = {
    {"", "major", false},
    {"m", "minor", false},
    {"dim", "diminished", false},
    {"aug", "augmented", false},
    {"maj7", "major-seventh", false},
    {"7", "dominant", false},
    {"m7", "minor-seventh", false},
    {"m7b5", "half-diminished", false},
    {"dim7", "diminished-seventh", false},
    {"mMaj7", "major-minor", false},
    {"maj7#5", "major-seventh", true},
};

void AppendHarmony(std::string& out, const ChordName& name) {
    // Stays null for a quality the table lacks; the symbol is then of kind "other" but still shows
    // the quality's own text.
    const Kind* kind = nullptr;
    for (const Kind& k : kKinds) {
        if (std::string_view(k.quality) == name.quality) kind = &k;
    }
    out += "      <harmony>\n        <root><root-step>";
    out += kLetters[name.root.letter];
    out += "</root-step>";
    if (name.root.accidental != 0) {
        out += "<root-alter>" + Number(name.root.accidental) + "</root-alter>";
    }
    out += "</root>\n        <kind text=\"" + Escaped(name.quality) + "\">";
    out += kind ? kind->value : "other";
    out += "</kind>\n";
    // The schema fixes the order of the children: root, kind, bass, degree. The bass therefore
    // follows the kind, and the altered fifth comes last.
    if (name.slash) {
        out += "        <bass><bass-step>";
        out += kLetters[name.bass.letter];
        out += "</bass-step>";
        if (name.bass.accidental != 0) {
            out += "<bass-alter>" + Number(name.bass.accidental) + "</bass-alter>";
        }
        out += "</bass>\n";
    }
    if (kind && kind->sharpFifth) {
        out += "        <degree><degree-value>5</degree-value><degree-alter>1</degree-alter>"
               "<degree-type>alter</degree-type></degree>\n";
    }
    out += "      </harmony>\n";
}

// One piece of the line: a note (or a rest, note < 0) between two split points.
struct Piece {
    std::int64_t start;
    std::int64_t length;
    int note;
    bool tieStop;   // continues the piece before
    bool tieStart;  // goes on in the next
    bool triplet;
};

// Spells a note of 0 or more with a sharp or a flat, as the key signature leans. Note 61 has pc 1:
// with sharps it is letter C, alter 1 - 0 = 1; with flats letter D, alter 1 - 2 = -1. Both have
// octave 61 / 12 - 1 = 4. Neither table moves a note over the C where the octave changes, so the
// octave needs no correction.
void AppendPitch(std::string& out, int note, bool sharps) {
    static constexpr int kSharpLetter[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
    static constexpr int kFlatLetter[12] = {0, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 6};
    static constexpr int kNatural[7] = {0, 2, 4, 5, 7, 9, 11};
    const int pc = note % 12;
    const int letter = sharps ? kSharpLetter[pc] : kFlatLetter[pc];
    const int alter = pc - kNatural[letter];
    out += "        <pitch><step>";
    out += kLetters[letter];
    out += "</step>";
    if (alter != 0) out += "<alter>" + Number(alter) + "</alter>";
    out += "<octave>" + Number(note / 12 - 1) + "</octave></pitch>\n";
}

// Appends the piece as one or more notes of plain values, tied (rests are not tied).
void AppendPiece(std::string& out, const Piece& piece, bool sharps, bool& tupletOpen,
                 bool tupletCloses) {
    std::vector<NoteValue> values;
    // Three notes in the time of two: a written quarter lasts 320 of its 480 ticks, a written
    // eighth 160 of its 240.
    if (piece.triplet) {
        // Within a triplet's quarter the pieces are one or two of its three eighths.
        values.push_back(piece.length == 2 * kTripletEighth ? NoteValue{320, "quarter", false}
                                                            : NoteValue{160, "eighth", false});
    } else {
        std::int64_t left = piece.length;
        // Greedy from the longest value: 600 ticks become a quarter (480) and a sixteenth (120),
        // tied together below.
        while (left > 0) {
            const NoteValue* v = std::find_if(std::begin(kValues), std::end(kValues),
                                              [&](const NoteValue& x) { return x.ticks <= left; });
            if (v == std::end(kValues)) break;  // cannot happen: every piece is whole sixteenths
            values.push_back(*v);
            left -= v->ticks;
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const NoteValue& v = values[i];
        const bool rest = piece.note < 0;
        // Ties join the values within this piece as well as the piece to its neighbours; only the
        // first value looks at tieStop and only the last at tieStart.
        const bool stop = !rest && (i > 0 || piece.tieStop);
        const bool start = !rest && (i + 1 < values.size() || piece.tieStart);
        // The children of a note have a fixed order in the schema: pitch or rest, duration, tie,
        // voice, type, dot, time-modification, notations. A new element has to go in at its place.
        out += "      <note>\n";
        if (rest) {
            out += "        <rest/>\n";
        } else {
            AppendPitch(out, piece.note, sharps);
        }
        out += "        <duration>" + Number(v.ticks / kTicksPerDivision) + "</duration>\n";
        if (stop) out += "        <tie type=\"stop\"/>\n";
        if (start) out += "        <tie type=\"start\"/>\n";
        out += "        <voice>1</voice>\n        <type>";
        out += v.type;
        out += "</type>\n";
        if (v.dot) out += "        <dot/>\n";
        if (piece.triplet) {
            out += "        <time-modification><actual-notes>3</actual-notes>"
                   "<normal-notes>2</normal-notes></time-modification>\n";
        }
        // The tie elements above are for playback; the tied elements here draw the curve, so both
        // are written.
        std::string notations;
        if (stop) notations += "          <tied type=\"stop\"/>\n";
        if (start) notations += "          <tied type=\"start\"/>\n";
        // The bracket's state outlives the call, since a triplet spans several pieces. One piece
        // never has to open and close it, because a piece that fills the quarter is not marked as
        // a triplet.
        if (piece.triplet && !tupletOpen) {
            notations += "          <tuplet type=\"start\" bracket=\"yes\"/>\n";
            tupletOpen = true;
        } else if (piece.triplet && tupletCloses && i + 1 == values.size()) {
            notations += "          <tuplet type=\"stop\"/>\n";
            tupletOpen = false;
        }
        if (!notations.empty()) out += "        <notations>\n" + notations + "        </notations>\n";
        out += "      </note>\n";
    }
}

// The beat-unit of the metronome mark for a beat of `eighths` eighth notes.
void AppendBeatUnit(std::string& out, int eighths) {
    switch (eighths) {
        case 1: out += "<beat-unit>eighth</beat-unit>"; break;
        case 3: out += "<beat-unit>quarter</beat-unit><beat-unit-dot/>"; break;
        case 4: out += "<beat-unit>half</beat-unit>"; break;
        case 6: out += "<beat-unit>half</beat-unit><beat-unit-dot/>"; break;
        // A beat of two eighths lands here, as does any length without a case of its own.
        default: out += "<beat-unit>quarter</beat-unit>"; break;
    }
}

}  // namespace

void SlotChordNames(const ThemeDocument& doc, const PitchFrame& frame,
                    std::span<const ResolvedSlot, kSlotCount> resolved,
                    std::span<ChordName, kSlotCount> names) {
    // As the tooltips: the range note of the document places the chords.
    PitchFrame played = frame;
    SetPitchFrame(played, TextToInt(doc.rangeNote));
    for (int p = 0; p < kSlotCount; ++p) {
        names[p] = NameChord(SlotText(doc, p).view(), TextToInt(doc.key), played, resolved[p]);
    }
}

bool ThemeLeadSheet(const ThemeDocument& doc, std::span<const ChordName, kSlotCount> names,
                    bool arpeggio, int periodMs, const std::string& title, LeadSheet& sheet) {
    MidiGrid grid;
    // On failure the caller's sheet is left untouched; it is reset only after the grid is known.
    if (!MidiGridFor(TextToInt(doc.meter), arpeggio, periodMs, grid)) return false;
    sheet = LeadSheet{};
    sheet.title = title;
    sheet.key = TextToInt(doc.key);
    sheet.meter = TextToInt(doc.meter);
    sheet.bpm = TextToInt(doc.bpm);
    sheet.microsPerQuarter = grid.microsPerQuarter;
    // The document counts programs from 1 and the sheet from 0; MusicXmlText adds the 1 back. The
    // clamp keeps a text of 0 or one above 128 within 0-127.
    sheet.program = std::clamp(TextToInt(doc.trebleProgram) - 1, 0, 127);
    sheet.channel = 1;
    // An arpeggio slot fills a measure, a block chord half of one. In 4/4 with 1920 ticks a
    // measure, block slots take 960 and the sixteen of them 15360, eight measures.
    const std::int64_t slotTicks = arpeggio ? grid.ticksPerMeasure : grid.ticksPerMeasure / 2;
    sheet.length = slotTicks * kSlotCount;
    for (int p = 0; p < kSlotCount; ++p) {
        // Slots without a chord add no symbol. Going through the slots in order keeps the chords
        // sorted by time, which the writer's single pass over them needs.
        if (names[p].holdsChord) sheet.chords.push_back({p * slotTicks, names[p]});
    }
    return true;
}

std::string MusicXmlText(const LeadSheet& sheet) {
    const Meter* meter = MeterAt(sheet.meter);
    // The rest of the function reads the meter without checking, so an index with no meter falls
    // back to entry 8.
    if (meter == nullptr) meter = MeterAt(8);
    // The pattern's steps count as eighths: 8 steps make 8 x 240 = 1920 ticks.
    const std::int64_t measure = std::int64_t{meter->pattern->steps} * kQuarter / 2;
    // Rounded up to whole measures, and at least one: 2000 ticks at 1920 a measure become 3840. An
    // empty sheet still gives a measure of rest.
    const std::int64_t length =
        std::max<std::int64_t>(measure, (sheet.length + measure - 1) / measure * measure);
    // Beats that already divide into three eighths get no triplet grid.
    const bool compound = meter->eighthsPerBeat % 3 == 0;
    const bool sharps = Fifths(sheet.key) >= 0;

    // The grid of each quarter: the triplet's where its starts and ends lie nearer to it.
    const std::size_t quarters = static_cast<std::size_t>(length / kQuarter);
    std::vector<double> off16(quarters), off3(quarters);
    const auto weigh = [&](std::int64_t t) {
        if (t < 0 || t >= length) return;
        const auto q = static_cast<std::size_t>(t / kQuarter);
        // A time 170 ticks into its quarter lies 50 from the nearest sixteenth (120) but 10 from
        // the nearest triplet eighth (160), so it speaks for the triplet.
        const std::int64_t in = t % kQuarter;
        off16[q] += std::abs(static_cast<double>(in - (in + kSixteenth / 2) / kSixteenth * kSixteenth));
        off3[q] += std::abs(
            static_cast<double>(in - (in + kTripletEighth / 2) / kTripletEighth * kTripletEighth));
    };
    for (const LeadSheetNote& n : sheet.notes) {
        weigh(n.start);
        weigh(n.end);
    }
    // A quarter that a bar line or a chord change cuts (3/8's bars, 3/4's half measures) keeps
    // the sixteenth grid: a triplet must fill its quarter.
    std::vector<std::int64_t> splits;
    // The loop includes the length itself. That last split lets the search in `add` find a next
    // cut for any place before the end.
    for (std::int64_t t = 0; t <= length; t += measure) splits.push_back(t);
    for (const LeadSheetChord& c : sheet.chords) splits.push_back(c.at);
    std::vector<bool> triplet(quarters, false);
    // Strictly less, so a tie keeps the sixteenths, and so does a quarter in which nothing starts
    // or ends (0 against 0).
    for (std::size_t q = 0; q < quarters; ++q) triplet[q] = !compound && off3[q] < off16[q];
    for (const std::int64_t t : splits) {
        if (t % kQuarter != 0 && t < length) triplet[static_cast<std::size_t>(t / kQuarter)] = false;
    }
    const auto quantise = [&](std::int64_t t) {
        t = std::clamp<std::int64_t>(t, 0, length);
        // The end belongs to no quarter, so it must return before the lookup in `triplet`.
        if (t == length) return t;
        const std::int64_t base = t / kQuarter * kQuarter;
        const std::int64_t step = triplet[static_cast<std::size_t>(t / kQuarter)] ? kTripletEighth
                                                                                  : kSixteenth;
        // To the nearest step, halves upwards: 650 in a triplet quarter has base 480 and 170 over,
        // which snaps to 160, giving 640. A late time may round up to the next quarter's start.
        return base + (t - base + step / 2) / step * step;
    };
    const auto stepAt = [&](std::int64_t t) {
        return t < length && triplet[static_cast<std::size_t>(t / kQuarter)] ? kTripletEighth
                                                                              : kSixteenth;
    };

    // The line: quantised, one note at a time.
    std::vector<LeadSheetNote> line;
    // A newcomer removes the notes that start at or after it and cuts the one before: 0-480
    // followed by 240-720 leaves 0-240 and 240-720. Of notes snapped to the same start, the last
    // in the list stays.
    for (const LeadSheetNote& n : sheet.notes) {
        LeadSheetNote q{quantise(n.start), quantise(n.end), n.note};
        if (q.start >= length) continue;
        // A note so short that both ends snap together would vanish; it gets one step of its grid
        // instead.
        if (q.end <= q.start) q.end = std::min(length, q.start + stepAt(q.start));
        while (!line.empty() && line.back().start >= q.start) line.pop_back();
        if (!line.empty()) line.back().end = std::min(line.back().end, q.start);
        line.push_back(q);
    }

    // The split points: bar lines, chord changes, the edges of each triplet's quarter.
    for (std::size_t q = 0; q < quarters; ++q) {
        if (!triplet[q]) continue;
        splits.push_back(static_cast<std::int64_t>(q) * kQuarter);
        splits.push_back(static_cast<std::int64_t>(q + 1) * kQuarter);
    }
    // The binary search in `add` needs them sorted, and a place can be listed twice, as when a
    // chord changes on a bar line.
    std::sort(splits.begin(), splits.end());
    splits.erase(std::unique(splits.begin(), splits.end()), splits.end());

    // Notes and the rests between them, cut at every split point.
    std::vector<Piece> pieces;
    const auto add = [&](std::int64_t from, std::int64_t to, int note) {
        bool first = true;
        for (std::int64_t at = from; at < to;) {
            const std::int64_t next =
                std::min(to, *std::upper_bound(splits.begin(), splits.end(), at));
            // A piece that fills a triplet's whole quarter is a plain quarter note.
            const bool inTriplet =
                triplet[static_cast<std::size_t>(at / kQuarter)] && next - at < kQuarter;
            // In 4/4 a note from 1680 to 2160 is cut at 1920 into two pieces of 240, the first
            // with tieStart and the second with tieStop. Rests get the flags too, but AppendPiece
            // ignores them there.
            pieces.push_back({at, next - at, note, !first, next < to, inTriplet});
            first = false;
            at = next;
        }
    };
    // `at` is where the line has got to; each gap up to the next note, and the one after the last,
    // becomes a rest, so the pieces run from 0 to the length without a hole.
    std::int64_t at = 0;
    for (const LeadSheetNote& n : line) {
        if (n.start > at) add(at, n.start, -1);
        add(n.start, n.end, n.note);
        at = n.end;
    }
    if (at < length) add(at, length, -1);

    std::string out;
    Append(out,
           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
           "<score-partwise version=\"4.0\">\n");
    Append(out, "  <work><work-title>" + Escaped(sheet.title) + "</work-title></work>\n");
    Append(out, "  <identification><encoding><software>Sorvanta</software></encoding>"
                "</identification>\n");
    Append(out, "  <part-list>\n    <score-part id=\"P1\">\n      <part-name>Melody</part-name>\n"
                "      <score-instrument id=\"P1-I1\"><instrument-name>Melody</instrument-name>"
                "</score-instrument>\n      <midi-instrument id=\"P1-I1\"><midi-channel>" +
                    Number(sheet.channel) + "</midi-channel><midi-program>" +
                    Number(sheet.program + 1) +
                    "</midi-program></midi-instrument>\n    </score-part>\n  </part-list>\n"
                    "  <part id=\"P1\">\n");
    // Both cursors and the bracket's state run on across measures; nothing is searched again.
    std::size_t chord = 0;
    std::size_t piece = 0;
    bool tupletOpen = false;
    for (std::int64_t m = 0; m * measure < length; ++m) {
        Append(out, "    <measure number=\"" + Number(m + 1) + "\">\n");
        // Key, meter, clef and tempo are stated once and hold for the measures that follow.
        if (m == 0) {
            Append(out, "      <attributes>\n        <divisions>" + Number(kDivisions) +
                            "</divisions>\n        <key><fifths>" + Number(Fifths(sheet.key)) +
                            "</fifths><mode>" + (sheet.key >= 12 ? "minor" : "major") +
                            "</mode></key>\n        <time><beats>" +
                            Number(meter->numerator) + "</beats><beat-type>" +
                            Number(meter->denominator) +
                            "</beat-type></time>\n        <clef><sign>G</sign><line>2</line>"
                            "</clef>\n      </attributes>\n");
            char tempo[32];
            // The sound tempo counts quarters, the printed mark the meter's beats. 500000
            // microseconds a quarter give 120, which in dotted quarters would print as 80.
            std::snprintf(tempo, sizeof tempo, "%.6g", 60e6 / sheet.microsPerQuarter);
            out += "      <direction placement=\"above\">\n        <direction-type><metronome>";
            AppendBeatUnit(out, meter->eighthsPerBeat);
            out += "<per-minute>" + Number(sheet.bpm) +
                   "</per-minute></metronome></direction-type>\n        <sound tempo=\"" +
                   tempo + "\"/>\n      </direction>\n";
        }
        const std::int64_t end = (m + 1) * measure;
        // The start alone decides the measure, since no piece crosses a bar line.
        for (; piece < pieces.size() && pieces[piece].start < end; ++piece) {
            const Piece& p = pieces[piece];
            // A symbol has to come before the note it stands over. Chord changes are split points,
            // so a chord inside the length meets a piece that starts exactly there.
            while (chord < sheet.chords.size() && sheet.chords[chord].at <= p.start) {
                if (sheet.chords[chord].at == p.start) AppendHarmony(out, sheet.chords[chord].name);
                ++chord;
            }
            // True for the piece that ends on the quarter line, the last of its triplet.
            const bool closes = p.triplet && (p.start + p.length) % kQuarter == 0;
            AppendPiece(out, p, sharps, tupletOpen, closes);
        }
        if (end >= length) {
            Append(out, "      <barline location=\"right\"><bar-style>light-heavy</bar-style>"
                        "</barline>\n");
        }
        Append(out, "    </measure>\n");
    }
    Append(out, "  </part>\n</score-partwise>\n");
    return out;
}
