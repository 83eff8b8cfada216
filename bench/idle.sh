#!/usr/bin/env bash
# How quiet the panel is when nobody plays it, and what the sequencer costs while it runs: CPU time
# (of every thread, of the window's thread and its X connection's, and of the X server that draws
# what it asks for) and how often the threads wake, for the panel idle, for the panel in "Run" at
# the speeds 1, 5, 10 and 20 (first with no step learned, so only the steps' timing and their step
# display show, then with eight notes learned, whose keys show pressed while they sound), and for
# the floor (a bare Qt window with a MIDI output, idle, and with a small label that changes every
# 150 ms as the step's does at speed 20, through the X server's shared memory and without); each on
# a private X display, sending through a private JACK server (dummy driver) to the capture client
# of the end-to-end tests. For each run it also prints what the run costs over the panel idle: the
# whole panel and the X server (which swings with the JACK client's cycle thread, busy 375 times a
# second whatever the panel does, by a tenth of a point from one minute to the next), and the
# window's thread, its X connection's and the X server. The pointer rests on the window's bare
# edge while the figures are taken, so that no tip shows and nothing is hovered. It prints figures
# and asserts nothing.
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
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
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

# Nanoseconds on a CPU of the main thread (the window's) of PID and of its X connection's thread,
# which reads what the X server answers.
_idle_main_ns() {
    local f sum ns
    read -r sum _ <"/proc/$1/task/$1/schedstat"
    for f in /proc/"$1"/task/*; do
        [[ $(cat "$f/comm" 2>/dev/null) == QXcbEventQueue ]] || continue
        read -r ns _ <"$f/schedstat" 2>/dev/null && sum=$((sum + ns))
    done
    echo "$sum"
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

# The idle panel's CPU, in nanoseconds a second: of the panel and the X server, and of the
# window's thread and the X server; what a run costs over idle is measured against them.
IDLE_BASE_ALL=""
IDLE_BASE_MAIN=""

# _idle_measure NAME PID: prints the figures of PID over the two windows; the first measured is
# the idle panel's.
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
    local all=$(((ns1 - ns0 + x1 - x0) / cpu_seconds)) main=$(((w1 - w0 + x1 - x0) / cpu_seconds))
    awk -v name="$name" -v ns=$((ns1 - ns0)) -v xns=$((x1 - x0)) -v mainns=$((w1 - w0)) -v ticks=$((t1 - t0)) -v hz="$ticks_per_second" \
        -v s="$cpu_seconds" -v w="$wake_seconds" -v main=$((m1 - m0)) -v all=$((a1 - a0)) -v threads="$(ls /proc/"$pid"/task | wc -l)" \
        -v all_s="$all" -v main_s="$main" -v base_all="$IDLE_BASE_ALL" -v base_main="$IDLE_BASE_MAIN" 'BEGIN {
        printf "%-12s CPU %.3f %% of a core (schedstat), %.2f %% (utime+stime), window and X connection threads %.3f %%, X server %.3f %%, those and X server %.3f %%   wake-ups/s: main thread %.1f, all %d threads %.1f\n",
            name, 100 * ns / 1e9 / s, 100 * ticks / hz / s, 100 * mainns / 1e9 / s, 100 * xns / 1e9 / s, 100 * (mainns + xns) / 1e9 / s, main / w, threads, all / w
        if (base_all != "")
            printf "%-12s over idle: panel and X server %+.3f points of a core, window and X connection threads and X server %+.3f\n",
                "", 100 * (all_s - base_all) / 1e9, 100 * (main_s - base_main) / 1e9
    }'
    if [[ -z $IDLE_BASE_ALL ]]; then
        IDLE_BASE_ALL=$all
        IDLE_BASE_MAIN=$main
    fi
}

# Where the pointer rests while figures are taken: the window's bare top edge, above the groups.
_idle_rest_pointer() { xdotool mousemove --window "$E2E_WIN" 372 3; }

# _idle_set_speed SPEED: the speed slider's thumb to SPEED (0 to 20). The slider has the focus:
# Home is 0, each Right one more.
_idle_set_speed() {
    local keys=(Home) i
    for ((i = 0; i < $1; i++)); do keys+=(Right); done
    xdotool key --delay 20 "${keys[@]}"
}

# _idle_measure_speeds PREFIX: "Run" at each speed measured.
_idle_measure_speeds() {
    local speed
    for speed in 1 5 10 20; do
        _idle_rest_pointer
        _idle_set_speed "$speed"
        _idle_measure "$1 $speed" "$E2E_APP_PID"
    done
}

e2e_run_start
echo "Idle for ${cpu_seconds} s (CPU) and ${wake_seconds} s (wake-ups), JACK dummy driver at $E2E_JACK_PERIOD frames, 48000 Hz"
_idle_rest_pointer
_idle_measure panel "$E2E_APP_PID"
# "Run" at each speed (a click on the speed slider gives it the focus; the keys set its value), then
# back to "Idle". The places are the option buttons' and the slider's in the window.
e2e_click 262 310
e2e_click 402 312
_idle_measure_speeds running
e2e_click 206 310
# Eight notes learned (the white keys from the third C up; "Learn" ends by itself after the eighth),
# then "Run" at each speed again.
e2e_click 142 310
for x in 135 151 167 183 199 215 231 247; do e2e_click "$x" 394; done
e2e_click 262 310
e2e_click 402 312
_idle_measure_speeds notes
e2e_click 206 310
_e2e_stop "$E2E_APP_PID" TERM 50
E2E_APP_PID=""

# The floor, on the same display and JACK server; it is no run of the panel's.
IDLE_BASE_ALL=""
"$build/bin/tambrel_bare_window" </dev/null >"$E2E_RUN_DIR/floor.log" 2>&1 &
floor=$!
_e2e_register_pid "$floor"
E2E_WINDOW_TITLE="Bare window"
_e2e_poll 200 "$floor" _e2e_find_window || e2e_fail "the bare window did not appear"
_idle_measure floor "$floor"
_e2e_stop "$floor" TERM 50
# The floor of a step: the bare window with a small label that changes every 150 ms, as the step
# label does at speed 20, through the X server's shared memory (the toolkit's default) and without.
for shm in with without; do
    if [[ $shm == with ]]; then
        "$build/bin/tambrel_bare_window" --steps 150 </dev/null >"$E2E_RUN_DIR/floor.log" 2>&1 &
    else
        QT_XCB_NO_MITSHM=1 "$build/bin/tambrel_bare_window" --steps 150 </dev/null >"$E2E_RUN_DIR/floor.log" 2>&1 &
    fi
    floor=$!
    _e2e_register_pid "$floor"
    _e2e_poll 200 "$floor" _e2e_find_window || e2e_fail "the bare window did not appear"
    echo "floor of a step every 150 ms, $shm shared memory:"
    _idle_measure "floor 150" "$floor"
    _e2e_stop "$floor" TERM 50
done
e2e_run_finish
exit 0
