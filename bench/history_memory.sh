#!/usr/bin/env bash
# The panel's memory at start and after the undo history has filled with 5,000 steps, beside the
# floors: a bare Qt window with a MIDI output, and the same window showing one line of text (what
# drawing any text at all costs: the font files and the font and shaping libraries). Each figure is
# resident memory (anonymous plus file pages), on a private X display with a private JACK server
# (dummy driver). The steps are clicks on the "Global" Saw box, each one step (that box and its three
# copies in the oscillators). The floors move by a few hundred KiB from run to run (what the system
# maps of the shared libraries around the pages they run), so the panel and each floor are measured
# RUNS times, each in a fresh run, and the medians are compared; the ranges are shown beside them.
# It prints figures and asserts nothing.
#
# Usage: bench/history_memory.sh [BUILD_DIR [STEPS [RUNS]]]    (default build-test, 5000 steps, 3 runs)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
steps=${2:-5000}
runs=${3:-3}
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"

# Anonymous plus file pages of PID, in KiB.
_resident_kib() { awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } END { print a + f }' "/proc/$1/status"; }


starts=() afters=() floors=() texts=()
for ((run = 0; run < runs; run++)); do
    E2E_BANK_FILE=$(e2e_fresh_panel_bank)
    e2e_run_start
    sleep 2
    starts+=("$(_resident_kib "$E2E_APP_PID")")
    # The global "Saw" box, clicked STEPS times; an even number leaves the panel as it started.
    xdotool mousemove --window "$E2E_WIN" 22 230
    xdotool click --repeat "$steps" --delay 2 1
    sleep 3
    afters+=("$(_resident_kib "$E2E_APP_PID")")
    e2e_run_finish
done

source "$here/floor_lib.sh"
for ((run = 0; run < runs; run++)); do
    bench_floor_run
    floors+=("$(bench_floor_measure _resident_kib "$build/bin/tambrel_bare_window")")
    texts+=("$(bench_floor_measure _resident_kib "$build/bin/tambrel_bare_window" --text)")
    bench_floor_done
done

# "median lowest highest" of the figures given.
_spread() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }

awk -v start="$(_spread "${starts[@]}")" -v after="$(_spread "${afters[@]}")" -v floor="$(_spread "${floors[@]}")" \
    -v text="$(_spread "${texts[@]}")" -v steps="$steps" -v runs="$runs" 'BEGIN {
    split(start, s, " "); split(after, a, " "); split(floor, f, " "); split(text, t, " ")
    printf "resident memory (anon + file), MB, the median of %d runs (lowest to highest)\n", runs
    printf "%-28s %6s %15s %9s %19s\n", "", "panel", "", "x floor", "x floor with text"
    row("at start", s); row("after " steps " undo steps", a)
    printf "%-28s %6.1f  (%4.1f to %4.1f)\n", "floor: a bare window", f[1] / 1024, f[2] / 1024, f[3] / 1024
    printf "%-28s %6.1f  (%4.1f to %4.1f)\n", "floor with text", t[1] / 1024, t[2] / 1024, t[3] / 1024
    printf "growth: %.0f bytes a step\n", (a[1] - s[1]) * 1024 / steps
}
function row(name, v) {
    printf "%-28s %6.1f  (%4.1f to %4.1f) %9.3f %19.3f\n", name, v[1] / 1024, v[2] / 1024, v[3] / 1024, v[1] / f[1], v[1] / t[1]
}'
exit 0
