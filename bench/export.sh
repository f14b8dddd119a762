#!/usr/bin/env bash
# Render speed of sorvanta-export's audio outputs, as a multiple of real time, beside the
# FluidSynth command-line program rendering the exported .mid with the same SoundFont into WAV and
# FLAC, in the same run; the ratio column is FluidSynth's wall time over ours (above 1: ours is
# faster). Ogg Vorbis, Opus and MP3 have no FluidSynth counterpart: their rows show what the
# encoder costs beside our WAV, in wall time and in CPU time (user and system, all threads: the
# encoder runs on a thread of its own beside the rendering).
#
#   bench/export.sh [BUILD_DIR] [RUNS]     (defaults: build, 5)
#
# Two themes of a few minutes each (C major, 4/4 at 120 BPM, a sixteen-chord progression):
# block chords over 20 passes and arpeggios over 10 passes, 5 min 20 s of audio each. The
# programs take turns, RUNS times each; the table gives the median wall time of each.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
runs=${2:-5}
export_tool="$build/src/export/sorvanta-export"
[ -x "$export_tool" ] || { echo "no $export_tool: build first (cmake --build $build)" >&2; exit 1; }
command -v fluidsynth >/dev/null || { echo "fluidsynth is not installed" >&2; exit 1; }
command -v soxi >/dev/null || { echo "soxi is not installed (sox)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (time)" >&2; exit 1; }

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
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Appends the wall time of one run of the command to FILE, and its CPU time to FILE.cpu.
timed() {  # FILE COMMAND...
  local file=$1 start end
  shift
  start=$(now)
  /usr/bin/time -f '%U %S' -o "$work/cpu" "$@" >/dev/null 2>&1
  end=$(now)
  elapsed "$start" "$end" >>"$file"
  awk '{ print $1 + $2 }' "$work/cpu" >>"$file.cpu"
}

printf '%-22s %-50s %9s %8s %8s %7s %7s\n' "case" "program" "audio s" "wall s" "x real" "ratio" "cpu s"
for mode in block arpeggio; do
  if [ "$mode" = block ]; then loops=20; switch=0; else loops=10; switch=1; fi
  theme="$work/$mode.txt"
  write_theme "$theme" "$switch"
  "$export_tool" --loops "$loops" "$theme" "$work/$mode.mid"

  formats="wav flac ogg opus mp3"
  for f in $formats; do : >"$work/ours.$f.times"; : >"$work/ours.$f.times.cpu"; done
  for f in wav flac; do : >"$work/fluid.$f.times"; : >"$work/fluid.$f.times.cpu"; done
  for _ in $(seq "$runs"); do
    for f in $formats; do
      timed "$work/ours.$f.times" "$export_tool" --loops "$loops" "$theme" "$work/ours.$f"
    done
    timed "$work/fluid.wav.times" fluidsynth -q -ni -F "$work/fluid.wav" -r 44100 "$soundfont" \
      "$work/$mode.mid"
    timed "$work/fluid.flac.times" fluidsynth -q -ni -T flac -F "$work/fluid.flac" -r 44100 \
      "$soundfont" "$work/$mode.mid"
  done

  audio=$(soxi -D "$work/ours.wav")
  for f in $formats; do
    wall=$(median <"$work/ours.$f.times")
    ratio=-
    if [ -s "$work/fluid.$f.times" ]; then
      ratio=$(awk -v o="$wall" -v t="$(median <"$work/fluid.$f.times")" 'BEGIN { printf "%.2f", t / o }')
    fi
    printf '%-22s %-50s %9.1f %8.3f %8.1f %7s %7.2f\n' "$mode, $loops passes" \
      "sorvanta-export --loops $loops THEME out.$f" "$audio" "$wall" \
      "$(awk -v a="$audio" -v w="$wall" 'BEGIN { print a / w }')" "$ratio" \
      "$(median <"$work/ours.$f.times.cpu")"
  done
  for f in wav flac; do
    wall=$(median <"$work/fluid.$f.times")
    type=; [ "$f" = flac ] && type="-T flac "
    printf '%-22s %-50s %9.1f %8.3f %8.1f %7s %7.2f\n' "$mode, $loops passes" \
      "fluidsynth -ni ${type}-F out.$f -r 44100 SF2 $mode.mid" "$(soxi -D "$work/fluid.$f")" \
      "$wall" "$(awk -v a="$audio" -v w="$wall" 'BEGIN { print a / w }')" "" \
      "$(median <"$work/fluid.$f.times.cpu")"
  done
done
echo "SoundFont: $soundfont; $runs runs each, median wall time; $(nproc) CPUs: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
