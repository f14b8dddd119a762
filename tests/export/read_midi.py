"""Prints a MIDI file as mido reads it, one event a line, for the export tests."""
import sys

import mido

f = mido.MidiFile(sys.argv[1])  # strict reading: a malformed file raises
print("file", f.type, f.ticks_per_beat, len(f.tracks))
for i, track in enumerate(f.tracks):
    now = 0
    for m in track:
        now += m.time
        if m.type == "track_name":
            print("name", i, m.name)
        elif m.type == "set_tempo":
            print("tempo", i, now, m.tempo)
        elif m.type == "time_signature":
            print("signature", i, now, m.numerator, m.denominator, m.clocks_per_click,
                  m.notated_32nd_notes_per_beat)
        elif m.type == "note_on":
            print("message", i, now, f"{0x90 | m.channel:02X}", m.note, m.velocity)
        elif m.type == "note_off":
            print("message", i, now, f"{0x80 | m.channel:02X}", m.note, m.velocity)
        elif m.type == "program_change":
            print("message", i, now, f"{0xC0 | m.channel:02X}", m.program, 0)
        elif m.type == "end_of_track":
            print("end", i, now)
        else:
            print("other", i, now, m.type)
