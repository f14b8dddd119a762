#!/bin/sh
# The plug-in under jalv on a JACK dummy server, twice: a new instance, then one whose state
# (a project's, written here as a host writes it: the theme's text and no file) jalv restores.
# Each time JACK's transport rolls and a JACK MIDI monitor connected to the plug-in's output
# must see the theme's program changes and chords, nothing while stopped, and after Stop a
# release for every strike.
# Usage: jalv_smoke.sh LV2_DIR SOURCE_DIR (through private_jack_shm.sh, which gives JACK a
# /dev/shm of its own).
set -u
lv2_dir=$1
source_dir=$2
work=$(mktemp -d)
server=sorvanta-lv2-smoke
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1
pids=""
finish() {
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

# Plays the plug-in under jalv (extra arguments go to jalv) for three seconds of a rolling
# transport; what the monitor heard is then in $work/$name.midi.
play() {
  name=$1
  shift
  jack_midi_dump "$name-monitor" >"$work/$name.midi" 2>"$work/$name-monitor.log" &
  monitor=$!
  # jalv reads commands from its standard input: a pipe held open until it is killed.
  mkfifo "$work/$name.commands"
  LV2_PATH="$lv2_dir" jalv -x -n "sorvanta-$name" "$@" urn:sorvanta:lv2 <"$work/$name.commands" \
    >"$work/$name-jalv.log" 2>&1 &
  jalv=$!
  exec 3>"$work/$name.commands"
  pids="$jalv $monitor $pids"
  wait_for_port "sorvanta-$name:midi_out"
  wait_for_port "$name-monitor:input"
  jack_connect "sorvanta-$name:midi_out" "$name-monitor:input" || fail "cannot connect the monitor"
  echo stop | jack_transport >/dev/null 2>&1
  echo locate 0 | jack_transport >/dev/null 2>&1
  sleep 0.5
  [ -s "$work/$name.midi" ] && fail "$name: MIDI with the transport stopped"
  echo play | jack_transport >/dev/null 2>&1
  sleep 3  # a few half measures at the transport's tempo
  echo stop | jack_transport >/dev/null 2>&1
  sleep 0.5
  exec 3>&-
  kill "$jalv" "$monitor" 2>/dev/null
  wait "$jalv" "$monitor" 2>/dev/null
}

# jack_midi_dump prints each event's bytes in hex, e.g. "   0: 90 3c 64 note on ...".
check() {
  python3 - "$@" <<'PY'
import re, sys
path, treble, bass, key = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
events = []
for line in open(path):
    m = re.match(r"\s*\d+:((?: [0-9a-f]{2})+)", line)
    if m:
        events.append([int(b, 16) for b in m.group(1).split()])
programs = [e for e in events if e[0] & 0xF0 == 0xC0]
strikes = [e for e in events if e[0] & 0xF0 == 0x90 and e[2] > 0]
held = {}
for e in events:
    if e[0] & 0xF0 == 0x90:
        key_ = (e[0], e[1])
        held[key_] = held.get(key_, 0) + (1 if e[2] > 0 else -1 if held.get(key_, 0) > 0 else 0)
print(path.rsplit("/", 1)[-1], len(events), "events,", len(programs), "program changes,", len(strikes), "strikes")
assert programs[:2] == [[0xC0, treble - 1], [0xC1, bass - 1]], programs
bass_notes = [e[1] for e in strikes if e[0] == 0x91]
assert bass_notes and bass_notes[0] % 12 == key, bass_notes  # the first bass note is the key's
assert len(strikes) >= 8, strikes
assert all(v == 0 for v in held.values()), {k: v for k, v in held.items() if v}
PY
}

jackd --no-realtime -n "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids="$!"
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start"

# A new instance: the pop loop in C (treble program 1, bass 34).
play new
check "$work/new.midi" 1 34 0 || fail "a new instance does not play the pop loop"

# A project's state: the waltz in G (treble 22, bass 33), its text only.
mkdir "$work/state"
cat >"$work/state/manifest.ttl" <<'TTL'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <urn:sorvanta:lv2> ; rdfs:seeAlso <state.ttl> .
TTL
{
  printf '@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n'
  printf '@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n'
  printf '@prefix state: <http://lv2plug.in/ns/ext/state#> .\n'
  printf '<> a pset:Preset ; lv2:appliesTo <urn:sorvanta:lv2> ;\n'
  printf '  state:state [ <urn:sorvanta:lv2#themeText> """'
  tr -d '\r' <"$source_dir/Theme/Waltz in G major (3-4).txt"
  printf '""" ] .\n'
} >"$work/state/state.ttl"
play restored -l "$work/state"
check "$work/restored.midi" 22 33 7 || fail "the restored instance does not play the waltz"
finish 0
