#!/usr/bin/env bash
# Runs the sequencer benchmark in a real window on a virtual X display, sending through a private
# JACK server (dummy driver) to the capture client of the end-to-end tests, with jackd2's
# jack_transport as the transport's timebase master, and prints its figures: once on a quiet
# machine, once with every core busy (one busy loop per core at normal priority). Then the real
# panel follows the MIDI clock that Debian's jack_midi_clock makes from that transport, into its
# input, and the capture's frames give each step's distance from its clock's frame, its period and
# its note's length (bench/midi_clock_figures.awk).
# It takes about five minutes at 100 steps per speed; it is not part of the test run.
#
# Usage: bench/sequencer_bench.sh [BUILD_DIR [STEPS [RUNS]]]
#   BUILD_DIR  a build with tests (default build-test), holding bin/tambrel_sequencer_bench and
#              bin/tambrel_jack_capture
#   STEPS      steps per speed, at least 100 for figures worth reading (default 100)
#   RUNS       "quiet loaded" (default), or one of them
# Environment: E2E_JACK_PERIOD (frames per JACK cycle, default 128 here), E2E_JACK_REALTIME (1, the
# default here: the server at realtime priority, where the machine allows it; 0: at normal priority),
# SEQUENCER_BENCH_PARTS ("window midi", the default, or one of them), SEQUENCER_BENCH_APP (the panel
# that follows the MIDI clock, default BUILD_DIR/bin/tambrel).
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build-test}
steps=${2:-100}

# Each run in a shell of its own, with its own JACK server, display and capture.
if [[ -z ${SEQUENCER_BENCH_RUN:-} ]]; then
    rc=0
    for run in ${3:-quiet loaded}; do
        echo "=== $run ==="
        SEQUENCER_BENCH_RUN=$run "${BASH_SOURCE[0]}" "$build" "$steps" || rc=1
    done
    exit $rc
fi
bench=$build/bin/tambrel_sequencer_bench
capture=$build/bin/tambrel_jack_capture
app=${SEQUENCER_BENCH_APP:-$build/bin/tambrel}
parts=${SEQUENCER_BENCH_PARTS:-window midi}

export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
# A realtime server, as a musician runs it, where the machine allows it.
export E2E_JACK_REALTIME=${E2E_JACK_REALTIME:-1}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
# The benchmark reads the capture file, and is told where it is.
export E2E_CAPTURE_FILE

# The benchmark plays the part of the app: the harness starts it with its window.
E2E_BENCH_ARGS=$steps
e2e_setup "$bench" "$capture"
bench_start() {
    local appdir=$E2E_RUN_DIR/bench
    mkdir "$appdir"
    (cd "$appdir" && QT_QPA_PLATFORM=xcb exec "$E2E_APP_BIN" "$E2E_BENCH_ARGS") \
        </dev/null >"$E2E_RUN_DIR/app.log" 2>"$E2E_RUN_DIR/app.err" &
    E2E_APP_PID=$!
    _e2e_register_pid "$E2E_APP_PID"
    _e2e_poll 200 "$E2E_APP_PID" _e2e_find_window || e2e_fail "the benchmark's window did not appear"
}
if [[ $SEQUENCER_BENCH_RUN == loaded ]]; then
    source "$here/busy_load.sh"
    # Bounded: four speeds and two of the transport of STEPS steps of at most 530 ms each, the knob's
    # presses and the start, then STEPS steps of the MIDI clock.
    busy_load_start $((steps * 4 + 90))
    for pid in "${BUSY_LOAD_PIDS[@]}"; do _e2e_register_pid "$pid"; done
fi
e2e_run_start_servers
# A timebase master rolling the transport, for the steps that follow it: jackd2's jack_transport at a
# tempo whose ticks a cycle are whole (12 at 128 frames), so that its beat grid is even to the frame.
if command -v jack_transport >/dev/null; then
    mkfifo "$E2E_RUN_DIR/transport.fifo"
    jack_transport <"$E2E_RUN_DIR/transport.fifo" >"$E2E_RUN_DIR/transport.log" 2>&1 &
    _e2e_register_pid $!
    exec 7>"$E2E_RUN_DIR/transport.fifo"
    printf 'master\ntempo 140.625\nplay\n' >&7
fi
rc=0
if [[ " $parts " == *" window "* ]]; then
    bench_start
    wait "$E2E_APP_PID"
    rc=$?
    E2E_APP_PID=""
    cat "$E2E_RUN_DIR/app.log"
    [[ $rc -eq 0 ]] || tail -n 20 "$E2E_RUN_DIR/app.err"
fi

# The real panel following the MIDI clock: jack_midi_clock makes it from the transport (Start, 24
# clocks a beat at 140.625 BPM) into the panel's input and the capture's "decoy" port; eight
# sounding steps learned from the keys, two steps a beat (213.333 ms), notes of 150 ms.
if [[ " $parts " == *" midi "* ]] && command -v jack_midi_clock >/dev/null && command -v jack_transport >/dev/null; then
    printf 'stop\nlocate 0\n' >&7
    jack_midi_clock "$E2E_CAPTURE_CLIENT:decoy" </dev/null >"$E2E_RUN_DIR/midi_clock.log" 2>&1 &
    midi_clock_pid=$!
    _e2e_register_pid "$midi_clock_pid"
    sleep 1 # jack_midi_clock registers its port
    E2E_APP_BIN=$app
    E2E_BANK_FILE=$(e2e_fresh_panel_bank)
    _e2e_start_app --clock midi --input jack_midi_clock:mclk_out
    e2e_click 142 310 # Learn
    for ((k = 0; k < 8; ++k)); do e2e_click $((23 + 16 * k)) 394; done # the eight white keys from the third C
    sleep 0.3
    e2e_click 262 310 # Run
    sleep 0.5
    echo play >&7
    sleep "$(awk -v n="$steps" 'BEGIN { print n * 0.21333 + 1 }')"
    echo stop >&7
    sleep 0.5
    e2e_click 206 310 # Idle
    _e2e_stop "$midi_clock_pid" TERM 50
    _e2e_stop "$E2E_APP_PID" TERM 50
    E2E_APP_PID=""
    sleep 0.3 # the capture client writes out what it got
    echo
    echo "following the MIDI clock from the input ($app), 2 steps a beat at 140.625 BPM: a step every 213.333 ms, notes of 150 ms"
    awk -v rate=48000 -v step_ms=213.3333333 -v note_ms=150 -f "$here/midi_clock_figures.awk" "$E2E_CAPTURE_FRAMES"
elif [[ " $parts " == *" midi "* ]]; then
    echo "following the MIDI clock: not measured (no jack_midi_clock or jack_transport)"
fi
[[ $SEQUENCER_BENCH_RUN == loaded ]] && busy_load_stop
exit $rc
