#!/usr/bin/env bash
# Render speed of sorvanta-export's .wav output, as a multiple of real time, beside the FluidSynth
# command-line program rendering the exported .mid with the same SoundFont, in the same run.
#
#   bench/export.sh [BUILD_DIR] [RUNS]     (defaults: build, 5)
#
# Two themes of a few minutes each (C major, 4/4 at 120 BPM, a sixteen-chord progression):
# block chords over 20 passes and arpeggios over 10 passes, 5 min 22 s of audio each. The two
# programs take turns, RUNS times each; the table gives the median wall time of each.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
runs=${2:-5}
export_tool="$build/src/export/sorvanta-export"
[ -x "$export_tool" ] || { echo "no $export_tool: build first (cmake --build $build)" >&2; exit 1; }
command -v fluidsynth >/dev/null || { echo "fluidsynth is not installed" >&2; exit 1; }

# The SoundFont the built-in synthesizer takes: the first of these that exists.
soundfont=
for candidate in /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2 \
                 /usr/share/sounds/sf2/TimGM6mb.sf2 /usr/share/soundfonts/default.sf2; do
  if [ -e "$candidate" ]; then soundfont=$candidate; break; fi
done
[ -n "$soundfont" ] || { echo "no General MIDI SoundFont (install fluid-soundfont-gm)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# key meter bpm bass treble arpeggio, sixteen chords, range, treble and bass velocity.
write_theme() {  # FILE ARPEGGIO
  printf '%s\r\n' 0 8 120 33 1 "$2" \
    O1/0 O6/0 O4/0 O5/0 O1/1 R57/0 O27/0 O57/0 \
    O1/0 D57/0 O57/0 O6/0 P4/0 O4/2 O57/3 O1/0 \
    60 100 90 | head -c -2 >"$1"
}

now() { date +%s.%N; }
# Seconds of audio in a 44.1 kHz stereo 16-bit WAV file, from its size.
audio_seconds() { stat -c %s "$1" | awk '{ print ($1 - 44) / 176400 }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf '%-28s %-54s %10s %10s %10s\n' "case" "program" "audio s" "wall s" "x real"
for mode in block arpeggio; do
  if [ "$mode" = block ]; then loops=20; switch=0; else loops=10; switch=1; fi
  theme="$work/$mode.txt"
  write_theme "$theme" "$switch"
  "$export_tool" --loops "$loops" "$theme" "$work/$mode.mid"

  : >"$work/ours.times"
  : >"$work/fluid.times"
  for _ in $(seq "$runs"); do
    start=$(now)
    "$export_tool" --loops "$loops" "$theme" "$work/ours.wav"
    end=$(now)
    elapsed "$start" "$end" >>"$work/ours.times"

    start=$(now)
    fluidsynth -q -ni -F "$work/fluid.wav" -r 44100 "$soundfont" "$work/$mode.mid" >/dev/null 2>&1
    end=$(now)
    elapsed "$start" "$end" >>"$work/fluid.times"
  done

  for who in ours fluid; do
    wall=$(median <"$work/$who.times")
    audio=$(audio_seconds "$work/$who.wav")
    if [ "$who" = ours ]; then
      program="sorvanta-export --loops $loops THEME out.wav"
    else
      program="fluidsynth -ni -F out.wav -r 44100 SF2 $mode.mid"
    fi
    printf '%-28s %-54s %10.1f %10.3f %10.1f\n' "$mode, $loops passes" "$program" "$audio" "$wall" \
      "$(awk -v a="$audio" -v w="$wall" 'BEGIN { print a / w }')"
  done
done
echo "SoundFont: $soundfont; $runs runs each, median wall time; $(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
