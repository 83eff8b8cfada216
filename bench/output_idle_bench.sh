#!/usr/bin/env bash
# Prints what watching for MIDI ports costs while the panel sits idle: the CPU
# time of the real app over DURATION seconds (default 60) with the watch and
# without it (--no-port-watch), and how often its user-interface thread and
# its other threads woke up. Runs the app under Xvfb with a private JACK
# server and the usual capture client, as the end-to-end tests do.
#
# Usage: output_idle_bench.sh APP_BINARY CAPTURE_BINARY [DURATION]

# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/e2e_lib.sh"

duration=${3:-60}
e2e_setup "$1" "$2"
ticks=$(getconf CLK_TCK)

# Sums utime + stime of /proc/PID/stat (clock ticks).
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Voluntary + involuntary context switches of one thread: how often it slept and woke.
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' "/proc/$1/task/$2/status"; }
all_switches() {
    local t n=0
    for t in /proc/"$1"/task/*; do n=$((n + $(switches "$1" "${t##*/}"))); done
    echo "$n"
}

measure() {
    local label=$1 c0 c1 m0 m1 a0 a1
    shift
    e2e_run_start "$@"
    sleep 2 # let start-up settle
    c0=$(cpu_ticks "$E2E_APP_PID") m0=$(switches "$E2E_APP_PID" "$E2E_APP_PID") a0=$(all_switches "$E2E_APP_PID")
    sleep "$duration"
    c1=$(cpu_ticks "$E2E_APP_PID") m1=$(switches "$E2E_APP_PID" "$E2E_APP_PID") a1=$(all_switches "$E2E_APP_PID")
    local threads
    threads=$(ls /proc/"$E2E_APP_PID"/task | wc -l)
    e2e_run_finish
    awk -v l="$label" -v c=$((c1 - c0)) -v t="$ticks" -v d="$duration" -v m=$((m1 - m0)) -v a=$((a1 - a0)) -v n="$threads" \
        'BEGIN { printf "%-26s CPU %6.3f %% (%d ticks in %d s)  UI thread %7.1f wake-ups/s  all %d threads %7.1f wake-ups/s\n",
                 l, 100 * c / t / d, c, d, m / d, n, a / d }'
}

echo "Idle panel, $duration s each:"
measure "without the port watch" --no-port-watch
measure "with the port watch"
exit 0
