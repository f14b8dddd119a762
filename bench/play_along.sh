#!/usr/bin/env bash
# The keyboard on JACK: a JACK server of its own (the dummy driver, 44.1 kHz, 128-frame periods),
# the desktop's audio hidden so the built-in synthesizer plays on it, then bench-play_along.
#
#   bench/play_along.sh [BUILD_DIR] ticks [--seconds N]    tick lateness, quiet and flooded
#   bench/play_along.sh [BUILD_DIR] keys [--keys N]        key-to-sound latency
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# Its server in a /dev/shm of its own, as the JACK tests have theirs.
if [ -z "${SORVANTA_OWN_SHM:-}" ]; then
  SORVANTA_OWN_SHM=1 exec tests/private_jack_shm.sh bench/play_along.sh "$@"
fi
build=build
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$1; shift; fi
bench="$build/bench/bench-play_along"
[ -x "$bench" ] || { echo "no $bench: build first" >&2; exit 1; }
command -v jackd >/dev/null || { echo "needs jackd (package jackd2)" >&2; exit 1; }

work=$(mktemp -d)
export JACK_DEFAULT_SERVER="sorvanta-bench-$$"
jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy --rate 44100 --period 128 \
  >"$work/jackd.log" 2>&1 &
jack=$!
cleanup() { kill "$jack" 2>/dev/null || true; wait "$jack" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 >/dev/null 2>&1 ||
  { cat "$work/jackd.log" >&2; exit 1; }
: >"$work/no-alsa.conf"
PULSE_SERVER=unix:/nonexistent/sorvanta-bench ALSA_CONFIG_PATH="$work/no-alsa.conf" \
  "$bench" "$@"
