# The floor of the memory benchmarks: a bare Qt window with a MIDI output (bench/bare_window.cpp),
# in a run of its own with a fresh JACK server and capture. Sourced after tests/e2e/e2e_lib.sh and
# e2e_setup, once the panel's run has finished.

# bench_floor_run: a new run, its JACK server and the capture the floor's output connects to.
bench_floor_run() {
    E2E_RUN=$((E2E_RUN + 1))
    E2E_RUN_DIR=$E2E_TMP/run$E2E_RUN
    mkdir "$E2E_RUN_DIR"
    _e2e_start_jackd
    _e2e_start_capture
}

# bench_floor_measure MEASURE BINARY [ARGS]: starts the floor window, and 2 s after it appeared runs
# MEASURE with its pid, then ends it. The floor's window keeps its picture as the panel does, in its
# own memory rather than in memory shared with the X server (which the figures do not count), so
# that both pay for it alike.
bench_floor_measure() {
    local measure=$1 pid
    shift
    QT_XCB_NO_MITSHM=1 "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    _e2e_register_pid "$pid"
    E2E_WINDOW_TITLE="Bare window" _e2e_poll 200 "$pid" _e2e_find_window || e2e_fail "the bare window did not appear"
    sleep 2
    "$measure" "$pid"
    _e2e_stop "$pid" TERM 50
}

# bench_floor_done: the capture leaves, then the run's server.
bench_floor_done() {
    _e2e_stop "$E2E_CAPTURE_PID" TERM 50
    E2E_CAPTURE_PID=""
    _e2e_stop "$E2E_JACKD_PID" TERM 100
    E2E_JACKD_PID=""
}
