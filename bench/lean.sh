#!/usr/bin/env bash
# Memory and CPU of the window program while it plays, beside its references on the same sound
# server: FluidSynth's own program with the same settings playing the same theme (exported to
# .mid), and an empty Qt 6 main window of the same size (bench-empty_window). Each program runs
# alone, one after the other, RUNS times in turn.
#
#   bench/lean.sh [BUILD_DIR] [pulse|jack] [SECONDS] [RUNS]     (defaults: build-release, pulse, 30, 1)
#
# pulse: a PulseAudio server of its own with a null sink; jack: a JACK server of its own (the
# dummy driver, 44.1 kHz, 448-frame periods) with the desktop's audio hidden, so both programs
# play on it. Everything runs on an Xvfb display of its own. The window program opens the theme
# named on its command line and plays it with 再生.
#
# Memory is the resident set (Rss) and the proportional set (Pss, shared pages split among the
# processes that map them) of /proc/PID/smaps_rollup at the end of the SECONDS of playing; CPU is
# the process's user and system time over those SECONDS. SORVANTA_BENCH_SMAPS=DIR keeps each
# program's resident memory by mapping there; SORVANTA_BENCH_SHOT=FILE.png saves the screen once
# the window program plays; SORVANTA_BENCH_THREADS=1 prints each thread's CPU time. On PulseAudio
# a silent second of the sink's monitor while a program should play is reported.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${1:-build-release}
server=${2:-pulse}
seconds=${3:-30}
runs=${4:-1}
if [ "$server" = jack ] && [ -z "${SORVANTA_OWN_SHM:-}" ]; then
  SORVANTA_OWN_SHM=1 exec tests/private_jack_shm.sh bench/lean.sh "$@"
fi
program="$build/src/sorvanta"
export_tool="$build/src/export/sorvanta-export"
empty="$build/bench/bench-empty_window"
for f in "$program" "$export_tool" "$empty"; do [ -x "$f" ] || { echo "no $f: build first" >&2; exit 1; }; done
font=/usr/share/sounds/sf2/default-GM.sf2
[ -r "$font" ] || font=/usr/share/sounds/sf2/FluidR3_GM.sf2
theme="Theme/I-V-vi-IV pop loop in C major.txt"
for tool in Xvfb xdotool fluidsynth; do command -v $tool >/dev/null || { echo "needs $tool" >&2; exit 1; }; done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

n=90; while [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done

export XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME" "$XDG_STATE_HOME/sorvanta" && chmod 700 "$XDG_RUNTIME_DIR"
if [ "$server" = pulse ]; then
  command -v pulseaudio >/dev/null || { echo "needs pulseaudio" >&2; exit 1; }
  export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=false --disallow-exit \
    -L "module-null-sink sink_name=bench rate=44100" \
    -L "module-native-protocol-unix socket=$XDG_RUNTIME_DIR/pulse/native" >"$work/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink bench
  driver=pulseaudio
else
  command -v jackd >/dev/null || { echo "needs jackd" >&2; exit 1; }
  export JACK_DEFAULT_SERVER="sorvanta-lean-$$"
  jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy --rate 44100 --period 448 \
    >"$work/jackd.log" 2>&1 &
  pids+=($!)
  jack_wait --server "$JACK_DEFAULT_SERVER" --wait --timeout 10 >/dev/null 2>&1 ||
    { cat "$work/jackd.log" >&2; exit 1; }
  : >"$work/no-alsa.conf"
  export PULSE_SERVER=unix:/nonexistent/sorvanta-bench ALSA_CONFIG_PATH="$work/no-alsa.conf"
  driver=jack
fi

# The theme as a .mid long enough for FluidSynth's run.
"$export_tool" --loops 40 "$theme" "$work/theme.mid" >/dev/null

# KEY of /proc/PID/smaps_rollup in KiB.
rollup() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/smaps_rollup"; }
# User and system clock ticks of PID.
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Clock ticks of each thread of PID: "TID TICKS NAME" lines.
thread_ticks() {
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(awk '{ print $14 + $15 }' "$t/stat") $(tr ' ' _ <"$t/comm")"
  done 2>/dev/null
}

# Measures PID over the SECONDS: prints "RSS_KiB PSS_KiB CPU_PERCENT".
measure() {
  local pid=$1 t0 t1 c0 c1
  c0=$(ticks "$pid"); t0=$(date +%s%N)
  [ -z "${SORVANTA_BENCH_THREADS:-}" ] || thread_ticks "$pid" >"$work/threads0"
  sleep "$seconds"
  c1=$(ticks "$pid"); t1=$(date +%s%N)
  # SORVANTA_BENCH_THREADS=1: each thread's share of the CPU time, on standard error.
  if [ -n "${SORVANTA_BENCH_THREADS:-}" ]; then
    thread_ticks "$pid" | join - <(sort "$work/threads0") 2>/dev/null |
      awk -v name="$(cat /proc/"$pid"/comm)" '{ printf "  %s thread %s (%s): %d ticks\n", name, $1, $3, $2 - $4 }' >&2
  fi
  echo "$(rollup "$pid" Rss) $(rollup "$pid" Pss) $(awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" \
    -v ns=$((t1 - t0)) 'BEGIN { printf "%.2f", 100 * c / hz / (ns / 1e9) }')"
}

# On PulseAudio: warns on standard error when the sink's monitor is silent for a second, that is
# when the program measured as playing does not sound.
check_sounding() {
  [ "$server" = pulse ] && command -v sox >/dev/null || return 0
  timeout 1 parec -d bench.monitor --rate=44100 --channels=2 --format=s16le >"$work/check.raw" || true
  local peak
  peak=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$work/check.raw" -n stat 2>&1 |
    awk '/Maximum amplitude/ { print $3 }')
  awk -v p="${peak:-0}" 'BEGIN { exit !(p > 0.001) }' ||
    echo "lean.sh: $1 is silent while it should play (peak ${peak:-none})" >&2
}

# Waits for a window titled exactly $1 and prints its id.
window_of() {
  for _ in $(seq 100); do
    w=$(xdotool search --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$w" ] && { echo "$w"; return 0; }
    sleep 0.1
  done
  echo "no window '$1' appeared" >&2
  return 1
}

# Resident KiB of PID by mapping (file, [heap], [stack], anonymous), largest first.
by_mapping() {
  awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "" ? "[anonymous]" : $6) }
       /^Rss:/ { rss[name] += $2 }
       END { for (n in rss) if (rss[n] > 0) printf "%8d %s\n", rss[n], n }' "/proc/$1/smaps" | sort -rn
}

run_program() {
  "$program" "$theme" 2>"$work/program.log" & local pid=$!
  local w; w=$(window_of Sorvanta)
  sleep 1.5
  xdotool mousemove --window "$w" 660 314 click 1   # 再生
  sleep 2
  [ -z "${SORVANTA_BENCH_SHOT:-}" ] || import -window root "$SORVANTA_BENCH_SHOT"
  check_sounding sorvanta
  measure "$pid"
  [ -z "${SORVANTA_BENCH_SMAPS:-}" ] || by_mapping "$pid" >"$SORVANTA_BENCH_SMAPS/sorvanta.txt"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

run_fluidsynth() {
  fluidsynth -ni -a "$driver" -z 448 -c 2 -o synth.dynamic-sample-loading=1 -g 0.48 \
    "$font" "$work/theme.mid" >"$work/fluidsynth.log" 2>&1 & local pid=$!
  sleep 3
  check_sounding fluidsynth
  measure "$pid"
  [ -z "${SORVANTA_BENCH_SMAPS:-}" ] || by_mapping "$pid" >"$SORVANTA_BENCH_SMAPS/fluidsynth.txt"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

# The empty window, with ARGS (--text: one label of Japanese text).
run_empty() {
  "$empty" "$@" & local pid=$!
  window_of Empty >/dev/null
  sleep 1
  echo "$(rollup "$pid" Rss) $(rollup "$pid" Pss)"
  [ -z "${SORVANTA_BENCH_SMAPS:-}" ] || by_mapping "$pid" >"$SORVANTA_BENCH_SMAPS/empty${1:-}.txt"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

echo "server: $server, $seconds s of playing, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-4s %-10s %10s %10s %8s\n' run program 'Rss MiB' 'Pss MiB' 'CPU %'
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
for run in $(seq "$runs"); do
  read -r ours_rss ours_pss ours_cpu < <(run_program)
  read -r fs_rss fs_pss fs_cpu < <(run_fluidsynth)
  read -r qt_rss qt_pss < <(run_empty)
  read -r text_rss text_pss < <(run_empty --text)
  printf '%-4s %-10s %10s %10s %8s\n' "$run" sorvanta "$(mib "$ours_rss")" "$(mib "$ours_pss")" "$ours_cpu"
  printf '%-4s %-10s %10s %10s %8s\n' "$run" fluidsynth "$(mib "$fs_rss")" "$(mib "$fs_pss")" "$fs_cpu"
  printf '%-4s %-10s %10s %10s %8s\n' "$run" 'empty Qt' "$(mib "$qt_rss")" "$(mib "$qt_pss")" -
  printf '%-4s %-10s %10s %10s %8s\n' "$run" '+ a label' "$(mib "$text_rss")" "$(mib "$text_pss")" -
  awk -v o="$ours_rss" -v op="$ours_pss" -v f="$fs_rss" -v fp="$fs_pss" -v q="$qt_rss" -v qp="$qt_pss" \
    -v oc="$ours_cpu" -v fc="$fs_cpu" -v t="$text_rss" 'BEGIN {
      printf "     memory: Rss %.1f against %.1f + %.1f = %.1f MiB, ratio %.2f; Pss %.1f against %.1f MiB, ratio %.2f\n",
        o / 1024, f / 1024, q / 1024, (f + q) / 1024, o / (f + q), op / 1024, (fp + qp) / 1024, op / (fp + qp)
      printf "     with the labelled window instead: Rss %.1f against %.1f MiB, ratio %.2f\n",
        o / 1024, (f + t) / 1024, o / (f + t)
      printf "     CPU: %.2f %% against %.2f %%, ratio %.2f\n", oc, fc, (fc > 0 ? oc / fc : 0) }'
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
grep -v '^$' "$work/program.log" | sed 's/^/program: /' | head -5 || true
