#!/usr/bin/env bash
# The MIDI port's events on JACK's frames (bench/jack_frames.cpp) on a dummy server of its own,
# at each rate and period given.
#
#   bench/jack_frames.sh [BUILD_DIR] [SECONDS] [RATE/PERIOD ...]   (defaults: build, 60,
#                                                                   48000/64 44100/64)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
configs=("$@")
[ ${#configs[@]} -gt 0 ] || configs=(48000/64 44100/64)
bench="$build/bench/bench-jack_frames"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
command -v jackd >/dev/null || { echo "needs jackd (package jackd2)" >&2; exit 1; }

for config in "${configs[@]}"; do
  rate=${config%/*}
  period=${config#*/}
  export JACK_DEFAULT_SERVER="sorvanta-bench-frames-$$"
  log=$(mktemp)
  jackd ${SORVANTA_BENCH_JACKD_OPTIONS:---realtime} --name "$JACK_DEFAULT_SERVER" -d dummy --rate "$rate" --period "$period" \
    >"$log" 2>&1 &
  server=$!
  jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 >/dev/null ||
    { cat "$log" >&2; kill "$server"; exit 1; }
  echo "== jackd -d dummy --rate $rate --period $period"
  "$bench" "$seconds" || true
  kill "$server"; wait "$server" 2>/dev/null || true
  rm -f "$log"
done
