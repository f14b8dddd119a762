/*
 * Turns a field number into the storage, length limit and name of one text in a document, so that
 * a loop over the numbers can visit a whole document. FieldAt makes the choice, and the two
 * functions below it go through FieldAt, so they agree on the numbering. Slots and views point
 * into the document itself and are good only while it lives.
 */
#include "document/document_fields.h"

#include <cstring>

namespace {

constexpr int kFirstChord = 6;

// Indexed by the same k as FieldAt: a name moved here without its case there would label the wrong
// text.
constexpr const char* kFieldNames[kDocumentFieldCount] = {
    "key",      "meter",    "bpm",       "bassProgram",    "trebleProgram",
    "arpeggio", "chord 0",  "chord 1",   "chord 2",        "chord 3",
    "chord 4",  "chord 5",  "chord 6",   "chord 7",        "chord 8",
    "chord 9",  "chord 10", "chord 11",  "chord 12",       "chord 13",
    "chord 14", "chord 15", "rangeNote", "trebleVelocity", "bassVelocity"};

template <std::size_t Capacity>
FieldSlot SlotOf(FixedText<Capacity>& text, int k) {
    return FieldSlot{text.bytes, FixedText<Capacity>::maxLength, kFieldNames[k]};
}

}  // namespace

FieldSlot FieldAt(ThemeDocument& doc, int k) {
    // Numbers 6 to 21 are the chords: k = 9 is position 3, which SlotText finds in
    // secondHalves[1].
    if (k >= kFirstChord && k < kFirstChord + kSlotCount)
        return SlotOf(SlotText(doc, k - kFirstChord), k);
    switch (k) {
        case 0:
            return SlotOf(doc.key, k);
        case 1:
            return SlotOf(doc.meter, k);
        case 2:
            return SlotOf(doc.bpm, k);
        case 3:
            return SlotOf(doc.bassProgram, k);
        case 4:
            return SlotOf(doc.trebleProgram, k);
        case 5:
            return SlotOf(doc.arpeggio, k);
        case 22:
            return SlotOf(doc.rangeNote, k);
        case 23:
            return SlotOf(doc.trebleVelocity, k);
        default:
            return SlotOf(doc.bassVelocity, 24);
    }
}

std::string_view FieldTextAt(const ThemeDocument& doc, int k) {
    // The slot is only read here; one table of fields serves both directions.
    const FieldSlot slot = FieldAt(const_cast<ThemeDocument&>(doc), k);
    // The bound keeps the read inside the field even when no terminator is there.
    return std::string_view(slot.bytes, ::strnlen(slot.bytes, slot.maxLength));
}

bool FieldIsClean(const ThemeDocument& doc, int k) {
    const FieldSlot slot = FieldAt(const_cast<ThemeDocument&>(doc), k);
    const std::size_t capacity = slot.maxLength + 1;
    const std::size_t length = ::strnlen(slot.bytes, capacity);
    // strnlen gives the full capacity when it meets no zero byte, so the text has no terminator.
    if (length >= capacity) return false;
    for (std::size_t i = length; i < capacity; ++i) {
        if (slot.bytes[i] != '\0') return false;
    }
    return true;
}
