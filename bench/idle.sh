#!/usr/bin/env bash
# How quiet the panel is when nobody plays it, and what the sequencer costs while it runs: CPU time
# (of every thread, of the window's thread alone, and of the X server that draws what it asks for)
# and how often the threads wake, for the panel idle, for the panel in "Run" (at the speed it
# starts with and at the top speed, first with no step learned, so only the steps' timing and their
# step display show, then with eight notes learned, whose keys show pressed while they sound), and
# for the floor (a bare Qt window with a MIDI output); each on a private X display, sending through
# a private JACK server (dummy driver) to the capture client of the end-to-end tests.
# It prints figures and asserts nothing.
#
# Usage: bench/idle.sh [BUILD_DIR [CPU_SECONDS [WAKE_SECONDS]]]
#   BUILD_DIR     holds bin/tambrel, bin/tambrel_bare_window and bin/tambrel_jack_capture
#                 (default build-test)
#   CPU_SECONDS   how long CPU time is summed (default 30)
#   WAKE_SECONDS  how long wake-ups are counted (default 10)
# Environment: E2E_JACK_PERIOD (frames per JACK cycle, default 128 here).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
cpu_seconds=${2:-30}
wake_seconds=${3:-10}
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"
ticks_per_second=$(getconf CLK_TCK)

# Nanoseconds on a CPU, summed over the threads of PID.
_idle_cpu_ns() {
    local f sum=0 ns
    for f in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$f" 2>/dev/null && sum=$((sum + ns))
    done
    echo "$sum"
}

# Nanoseconds on a CPU of the main thread (the window's) of PID.
_idle_main_ns() {
    local ns
    read -r ns _ <"/proc/$1/task/$1/schedstat"
    echo "$ns"
}

# utime + stime of the whole process, in clock ticks.
_idle_cpu_ticks() {
    local stat
    read -r stat <"/proc/$1/stat"
    stat=${stat##*) }
    # shellcheck disable=SC2086 # the fields are words
    set -- $stat
    echo $((${12} + ${13}))
}

# Voluntary context switches (each one a sleep that ended in a wake-up): of TASK, or of every
# thread of PID when TASK is "all".
_idle_wakes() {
    local pid=$1 task=$2 f sum=0 n
    if [[ $task == all ]]; then
        for f in /proc/"$pid"/task/*/status; do
            n=$(awk '/^voluntary_ctxt_switches/ { print $2 }' "$f" 2>/dev/null)
            sum=$((sum + ${n:-0}))
        done
        echo "$sum"
    else
        awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$pid/task/$task/status"
    fi
}

# _idle_measure NAME PID: prints the figures of PID over the two windows.
_idle_measure() {
    local name=$1 pid=$2 ns0 ns1 t0 t1 m0 m1 a0 a1 w0 w1 x0 x1
    sleep 2 # past start-up
    x0=$(_idle_cpu_ns "$E2E_XVFB_PID")
    ns0=$(_idle_cpu_ns "$pid")
    w0=$(_idle_main_ns "$pid")
    t0=$(_idle_cpu_ticks "$pid")
    sleep "$cpu_seconds"
    ns1=$(_idle_cpu_ns "$pid")
    x1=$(_idle_cpu_ns "$E2E_XVFB_PID")
    w1=$(_idle_main_ns "$pid")
    t1=$(_idle_cpu_ticks "$pid")
    m0=$(_idle_wakes "$pid" "$pid")
    a0=$(_idle_wakes "$pid" all)
    sleep "$wake_seconds"
    m1=$(_idle_wakes "$pid" "$pid")
    a1=$(_idle_wakes "$pid" all)
    awk -v name="$name" -v ns=$((ns1 - ns0)) -v xns=$((x1 - x0)) -v mainns=$((w1 - w0)) -v ticks=$((t1 - t0)) -v hz="$ticks_per_second" \
        -v s="$cpu_seconds" -v w="$wake_seconds" -v main=$((m1 - m0)) -v all=$((a1 - a0)) -v threads="$(ls /proc/"$pid"/task | wc -l)" 'BEGIN {
        printf "%-12s CPU %.3f %% of a core (schedstat), %.2f %% (utime+stime), main thread %.3f %%, X server %.3f %%, main thread and X server %.3f %%   wake-ups/s: main thread %.1f, all %d threads %.1f\n",
            name, 100 * ns / 1e9 / s, 100 * ticks / hz / s, 100 * mainns / 1e9 / s, 100 * xns / 1e9 / s, 100 * (mainns + xns) / 1e9 / s, main / w, threads, all / w
    }'
}

e2e_run_start
echo "Idle for ${cpu_seconds} s (CPU) and ${wake_seconds} s (wake-ups), JACK dummy driver at $E2E_JACK_PERIOD frames, 48000 Hz"
_idle_measure panel "$E2E_APP_PID"
# "Run" at the speed the panel starts with (5: a step every 430 ms), then at the top speed (20: every
# 150 ms; the speed slider's thumb takes the focus and End moves it), then back to "Idle". The
# places are the option buttons' and the thumb's in the window.
e2e_click 262 310
_idle_measure "running 5" "$E2E_APP_PID"
e2e_click 402 312
xdotool key End
_idle_measure "running 20" "$E2E_APP_PID"
e2e_click 206 310
# Eight notes learned (the white keys from the third C up; "Learn" ends by itself after the eighth),
# then "Run" at the top speed (a click on the slider's right end gives it the focus) and at 5 again
# (Home is 0, then five steps of the arrow).
e2e_click 142 310
for x in 135 151 167 183 199 215 231 247; do e2e_click "$x" 394; done
e2e_click 262 310
e2e_click 476 312
xdotool key End
_idle_measure "notes 20" "$E2E_APP_PID"
xdotool key Home Right Right Right Right Right
_idle_measure "notes 5" "$E2E_APP_PID"
e2e_click 206 310
_e2e_stop "$E2E_APP_PID" TERM 50
E2E_APP_PID=""

# The floor, on the same display and JACK server.
"$build/bin/tambrel_bare_window" </dev/null >"$E2E_RUN_DIR/floor.log" 2>&1 &
floor=$!
_e2e_register_pid "$floor"
E2E_WINDOW_TITLE="Bare window"
_e2e_poll 200 "$floor" _e2e_find_window || e2e_fail "the bare window did not appear"
_idle_measure floor "$floor"
_e2e_stop "$floor" TERM 50
e2e_run_finish
exit 0
