// The channel-1 low notes that arpeggio step 0 struck and that are not yet released, oldest first,
// so that every strike gets exactly one release. Timer thread and window thread, always under the
// playback lock.
#pragma once

#include <cstdint>

// At most two notes sound at once: an even slot's step 0 releases every note on the list before
// it strikes its own, and an odd slot's releases every note struck at an odd slot, so what is left
// is one note of the last even slot and one of the last odd slot.
inline constexpr int kMaxStruckLowNotes = 2;

struct StruckLowNote {
    int note = 0;
    bool oddSlot = false;
    bool operator==(const StruckLowNote&) const = default;
};

struct StruckLowNotes {
    StruckLowNote notes[kMaxStruckLowNotes] = {};
    int count = 0;
    // The MIDI output's reset count when the list was last brought up to date: a reset released
    // every note, so notes struck before it are no longer on the list.
    std::uint32_t resets = 0;
    // The same notes in the same order, and the same reset count (entries past `count` are
    // left over and do not count).
    bool operator==(const StruckLowNotes& other) const {
        if (count != other.count || resets != other.resets) return false;
        for (int i = 0; i < count; ++i) {
            if (!(notes[i] == other.notes[i])) return false;
        }
        return true;
    }
};

// Any thread, lock held. Empties the list and remembers `resets` as the output's reset count.
void ClearStruckLowNotes(StruckLowNotes& list, std::uint32_t resets);
// Any thread, lock held. Takes the oldest entry of `note` off the list; false when there is none.
bool TakeStruckLowNote(StruckLowNotes& list, int note);
// Any thread, lock held. Takes every entry for which `release(entry)` holds off the list and
// calls `send(note)` for each, oldest first.
template <typename Release, typename Send>
void ReleaseStruckLowNotes(StruckLowNotes& list, Release release, Send send) {
    int kept = 0;
    for (int i = 0; i < list.count; ++i) {
        const StruckLowNote entry = list.notes[i];
        if (release(entry)) {
            send(entry.note);
        } else {
            list.notes[kept++] = entry;
        }
    }
    list.count = kept;
}
// Any thread, lock held. Adds a strike at the end. The list never holds more than its bound (see
// above); should it ever be full, the oldest strike is handed to `send` for its release first, so
// no note is lost track of.
template <typename Send>
void AddStruckLowNote(StruckLowNotes& list, StruckLowNote entry, Send send) {
    if (list.count == kMaxStruckLowNotes) {
        send(list.notes[0].note);
        for (int i = 1; i < list.count; ++i) list.notes[i - 1] = list.notes[i];
        --list.count;
    }
    list.notes[list.count++] = entry;
}
