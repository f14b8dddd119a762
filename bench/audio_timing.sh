#!/usr/bin/env bash
# The live synthesizer's timing: a PulseAudio server of its own with a null sink, its monitor
# recorded with parec while bench-audio_timing plays an arpeggio theme on the real timer, then each
# step of the recording aligned with the WAV export's render of the same theme.
#
#   bench/audio_timing.sh [BUILD_DIR] [SECONDS] [GROOVE]     (defaults: build, 30, none)
#
# SORVANTA_BENCH_SERVER=pipewire plays on PipeWire instead (pipewire, wireplumber and
# pipewire-pulse on a D-Bus session bus of their own, a null sink at the graph's 48 kHz), and the
# export renders at 48 kHz to match.
# The theme: C major, 4/4 at 120 BPM, arpeggio mode (125 ms steps), piano on both parts. With a
# GROOVE (sorvanta-export --drums list names them), a theme of empty slots in the groove's meter
# plays in block mode with the drums alone, and each drum hit is aligned instead of each step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
seconds=${2:-30}
groove=${3:-}
bench="$build/bench/bench-audio_timing"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
server=${SORVANTA_BENCH_SERVER:-pulseaudio}
command -v parec >/dev/null || { echo "needs parec (package pulseaudio-utils)" >&2; exit 1; }

work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime" PULSE_SERVER="unix:$work/runtime/pulse/native"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
daemons=()
cleanup() {
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do kill "${daemons[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ "$server" = pipewire ]; then
  export SORVANTA_BENCH_RATE=48000 XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/runtime/bus" PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR"
  dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS" & daemons+=($!)
  sleep 0.3
  pipewire >"$work/pipewire.log" 2>&1 & daemons+=($!)
  wireplumber >"$work/wireplumber.log" 2>&1 & daemons+=($!)
  pipewire-pulse >"$work/pulse.log" 2>&1 & daemons+=($!)
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-null-sink sink_name=bench >/dev/null
else
  export SORVANTA_BENCH_RATE=44100
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
    -L "module-null-sink sink_name=bench rate=44100" \
    -L "module-native-protocol-unix socket=$work/runtime/pulse/native" >"$work/pulse.log" 2>&1 &
  daemons+=($!)
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi
pactl set-default-sink bench

if [ -z "$groove" ]; then
  printf '%s\r\n' 0 8 120 0 0 1 \
    O1/0 O6/0 O4/0 O5/0 O1/1 R57/0 O27/0 O57/0 \
    O1/0 D57/0 O57/0 O6/0 P4/0 O4/2 O57/3 O1/0 \
    60 100 90 | head -c -2 >"$work/theme.txt"
else
  meterText=$("$build/src/export/sorvanta-export" --drums list | awk -F'\t' -v g="$groove" '$1 == g { print $2 }')
  meters=("2 / 2" "2 / 4" "6 / 4" "6 / 8" "3 / 2" "3 / 4" "3 / 8" "9 / 8" "4 / 4" "12 / 8")
  meter=
  for i in "${!meters[@]}"; do [ "${meters[$i]}" = "$meterText" ] && meter=$i; done
  [ -n "$meter" ] || { echo "no groove '$groove'" >&2; exit 1; }
  printf '%s\r\n' 0 "$meter" 120 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 60 100 90 |
    head -c -2 >"$work/theme.txt"
fi

parec -d bench.monitor --rate="$SORVANTA_BENCH_RATE" --channels=2 --format=s16le --latency-msec=5 \
  >"$work/recording.raw" &
recorder=$!
sleep 0.5
"$bench" play "$work/theme.txt" "$seconds" $groove &
player=$!
sleep 5
echo "PulseAudio's view of the synthesizer's stream while it plays:"
pactl list sink-inputs | grep -E 'Latency|Sample Spec' | sed 's/^\s*/  /'
wait "$player"
kill "$recorder"; wait "$recorder" 2>/dev/null || true
"$bench" align "$work/theme.txt" "$work/recording.raw" $groove
# SORVANTA_BENCH_KEEP=DIR keeps the theme and the recording there.
if [ -n "${SORVANTA_BENCH_KEEP:-}" ]; then cp "$work/theme.txt" "$work/recording.raw" "$SORVANTA_BENCH_KEEP"; fi
