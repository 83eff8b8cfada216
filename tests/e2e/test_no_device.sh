#!/usr/bin/env bash
# Without MIDI output device 1 the panel still comes up, works and ends with
# "Ende": once with a JACK server that offers a single MIDI input port (so
# device 1 does not exist, and device 0 must receive nothing), and once with
# no JACK server at all.
#
# Usage: test_no_device.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
_e2e_need jack_midi_dump

# Moves a few controls ("Randomize", the global attack track, a waveform box,
# a key), then presses "Ende" and expects the app to end by itself with 0.
play_and_leave() {
    e2e_click 584 426 # "Randomize"
    e2e_click 20 120  # the global attack slider's track
    e2e_click 25 214  # "Triangle" of "Global"
    e2e_click 30 390  # the lowest key
    sleep 0.3
    _e2e_alive "$E2E_APP_PID" || e2e_fail "the app died while its controls were used ($1)"
    e2e_click 692 426 # "Ende"
    _e2e_poll 100 "" eval '! _e2e_alive "$E2E_APP_PID"' || e2e_fail "\"Ende\" did not end the app ($1)"
    wait "$E2E_APP_PID"
    local status=$?
    E2E_APP_PID=""
    [[ $status -eq 0 ]] || e2e_fail "the app ended with status $status ($1)"
    echo "PASS: $1"
}

# One MIDI input port only: device 0 exists, device 1 does not.
E2E_RUN=1
E2E_RUN_DIR=$E2E_TMP/run1
mkdir "$E2E_RUN_DIR"
_e2e_start_jackd
jack_midi_dump >"$E2E_RUN_DIR/dump.txt" 2>"$E2E_RUN_DIR/dump.err" </dev/null &
dump_pid=$!
_e2e_register_pid "$dump_pid"
_e2e_poll 100 "$dump_pid" eval '[[ $(_e2e_midi_inputs | wc -l) -eq 1 ]]' ||
    e2e_fail "the single MIDI input port did not appear"
_e2e_start_app
play_and_leave "one JACK port, no device 1"
_e2e_stop "$dump_pid" TERM 50
if grep -q '0x\|[0-9a-f][0-9a-f] [0-9a-f][0-9a-f]' "$E2E_RUN_DIR/dump.txt"; then
    echo "FAIL: device 0 received MIDI:"
    head "$E2E_RUN_DIR/dump.txt"
    exit 1
fi
_e2e_stop "$E2E_JACKD_PID" TERM 100
E2E_JACKD_PID=""

# No JACK server at all (and none is started on demand).
E2E_RUN=2
E2E_RUN_DIR=$E2E_TMP/run2
mkdir "$E2E_RUN_DIR"
export JACK_DEFAULT_SERVER=tambrel-e2e-none-$$
_e2e_start_app
play_and_leave "no JACK server"
exit 0
