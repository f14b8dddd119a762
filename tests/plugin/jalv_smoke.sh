#!/bin/sh
# The plug-in under jalv on a JACK dummy server: jalv loads the bundle from the build tree,
# JACK's transport rolls, and a JACK MIDI monitor connected to the plug-in's output must see the
# default theme's program changes and chords; after Stop, every strike has had its release.
# Usage: jalv_smoke.sh LV2_DIR (run through private_jack_shm.sh, which gives JACK a /dev/shm
# of its own).
set -u
lv2_dir=$1
work=$(mktemp -d)
server=sorvanta-lv2-smoke
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
pids=""
finish() {
  exec 3>&-
  for pid in $pids; do kill "$pid" 2>/dev/null; done  # the last started first
  for pid in $pids; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
  exit "$1"
}
fail() {
  echo "jalv smoke: $1" >&2
  for log in "$work"/*.log; do echo "--- $log" >&2; tail -n 20 "$log" >&2; done
  finish 1
}
wait_for_port() {
  for _ in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  fail "no port $1"
}

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids="$! $pids"
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"

jack_midi_dump monitor >"$work/monitor.out" 2>"$work/monitor.log" &
pids="$! $pids"
# jalv reads commands from its standard input: a pipe this script keeps open until the end.
mkfifo "$work/commands"
LV2_PATH="$lv2_dir" jalv -x -n sorvanta-lv2 urn:sorvanta:lv2 <"$work/commands" >"$work/jalv.log" 2>&1 &
exec 3>"$work/commands"
pids="$! $pids"
wait_for_port "sorvanta-lv2:midi_out"
wait_for_port "monitor:input"
jack_connect sorvanta-lv2:midi_out monitor:input || fail "cannot connect the monitor"

echo stop | jack_transport >/dev/null 2>&1
sleep 0.5
[ -s "$work/monitor.out" ] && fail "MIDI with the transport stopped"
echo play | jack_transport >/dev/null 2>&1
sleep 3  # at the theme's 100 BPM, three half measures and more
echo stop | jack_transport >/dev/null 2>&1
sleep 0.5

# jack_midi_dump prints each event's bytes in hex, e.g. "... 90 3c 64".
python3 - "$work/monitor.out" <<'PY' || fail "the monitor's MIDI is not the theme's"
import re, sys
events = []
for line in open(sys.argv[1]):
    found = re.findall(r"\b([0-9a-f]{2})\b", line.split(":", 1)[-1])
    if found:
        events.append([int(b, 16) for b in found])
programs = [e for e in events if e[0] & 0xF0 == 0xC0]
strikes = [e for e in events if e[0] & 0xF0 == 0x90 and len(e) > 2 and e[2] > 0]
held = {}
for e in events:
    if e[0] & 0xF0 == 0x90 and len(e) > 2:
        key = (e[0], e[1])
        held[key] = held.get(key, 0) + (1 if e[2] > 0 else -1 if held.get(key, 0) > 0 else 0)
print(len(events), "events,", len(programs), "program changes,", len(strikes), "strikes")
# The pop loop: treble program 1 and bass 34, then C major's chord and bass note.
assert [0xC0, 0] in programs and [0xC1, 33] in programs, programs
assert any(e[1] % 12 == 0 for e in strikes), strikes
assert len(strikes) >= 8, strikes
assert all(v == 0 for v in held.values()), {k: v for k, v in held.items() if v}
PY
finish 0
