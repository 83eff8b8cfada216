#!/usr/bin/env bash
# The panel's memory at start and after the undo history has filled with 5,000 steps, beside the
# floors: a bare Qt window with a MIDI output, and the same window showing one line of text (what
# drawing any text at all costs: the font files and the font and shaping libraries). Each figure is
# resident memory (anonymous plus file pages), on a private X display with a private JACK server
# (dummy driver). The steps are clicks on the "Global" Saw box, each one step (that box and its three
# copies in the oscillators). It prints figures and asserts nothing.
#
# Usage: bench/history_memory.sh [BUILD_DIR [STEPS]]    (default build-test, 5000 steps)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
steps=${2:-5000}
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"

# Anonymous plus file pages of PID, in KiB.
_resident_kib() { awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } END { print a + f }' "/proc/$1/status"; }


E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start
sleep 2
start=$(_resident_kib "$E2E_APP_PID")
# The global "Saw" box, clicked STEPS times; an even number leaves the panel as it started.
xdotool mousemove --window "$E2E_WIN" 22 230
xdotool click --repeat "$steps" --delay 2 1
sleep 3
after=$(_resident_kib "$E2E_APP_PID")
e2e_run_finish

source "$here/floor_lib.sh"
bench_floor_run
floor=$(bench_floor_measure _resident_kib "$build/bin/tambrel_bare_window")
text=$(bench_floor_measure _resident_kib "$build/bin/tambrel_bare_window" --text)
bench_floor_done

awk -v start="$start" -v after="$after" -v floor="$floor" -v text="$text" -v steps="$steps" 'BEGIN {
    printf "resident memory (anon + file), MB      panel   x floor   x floor with text\n"
    printf "%-36s %8.1f %9.3f %19.3f\n", "at start", start / 1024, start / floor, start / text
    printf "%-36s %8.1f %9.3f %19.3f\n", "after " steps " undo steps", after / 1024, after / floor, after / text
    printf "%-36s %8.1f\n%-36s %8.1f\n", "floor: a bare window", floor / 1024, "floor with text: one line of text", text / 1024
    printf "growth: %.0f bytes a step\n", (after - start) * 1024 / steps
}'
exit 0
