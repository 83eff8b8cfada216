#!/usr/bin/env bash
# The JACK server comes and goes under the running panel.
#
# 1. The panel starts while no JACK server runs: it comes up quietly (nothing
#    on its standard error), says "no MIDI output", and --list-outputs says
#    that JACK is not available. A server and the capture client start: the
#    panel opens device 1 (tambrel_e2e:capture) by itself and sends the whole
#    patch (32 messages), since its start-up went nowhere.
# 2. The lowest key is held down (Note On 48) and the server stops: the panel
#    lives on and waits for the port it had opened as device 1, by its name.
#    The key is let go (its Note Off has nowhere to go) and the resonance is
#    moved 0 -> 3. The server and the capture client start again: the panel
#    opens the port by itself and sends the Note Off it owes, then the whole
#    patch, which carries the resonance of 3.
#
# The bank's slot 0 is the window's initial panel, so start-up sends nothing
# and the whole patch is the same in both parts but for the resonance.
#
# Usage: test_jack_restart.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
_e2e_need grep sed

# jackd_named NAME: starts the private JACK server under that name (again);
# the panel and the clients find it through JACK_DEFAULT_SERVER.
jackd_named() {
    jackd -n "$1" --no-realtime -d dummy -r 48000 -p "${E2E_JACK_PERIOD:-1024}" \
        </dev/null >>"$E2E_RUN_DIR/jackd.log" 2>&1 &
    E2E_JACKD_PID=$!
    _e2e_register_pid "$E2E_JACKD_PID"
    _e2e_poll 100 "$E2E_JACKD_PID" _e2e_jack_up || e2e_skip "the JACK server (jackd -d dummy) did not start"
    e2e_log "jackd '$1' up (pid $E2E_JACKD_PID)"
}

# The whole patch's 32 messages in `capture` lines, as the fresh panel sends it.
patch_lines() { e2e_capture_messages "$1" | sed -n "$2,$(($2 + 31))p"; }

E2E_RUN=1
E2E_RUN_DIR=$E2E_TMP/run1
mkdir "$E2E_RUN_DIR"
server=tambrel-e2e-$$-restart-$RANDOM
export JACK_DEFAULT_SERVER=$server
E2E_BANK_FILE=$(e2e_fresh_panel_bank)

# 1. No server at the start.
listed=$("$E2E_APP_BIN" --list-outputs 2>"$E2E_TMP/list.err") || e2e_fail "--list-outputs failed"
[[ $listed == *"Jack: not available"* ]] || e2e_fail "--list-outputs without a server printed:"$'\n'"$listed"
[[ ! -s $E2E_TMP/list.err ]] || e2e_fail "--list-outputs wrote on stderr:"$'\n'"$(cat "$E2E_TMP/list.err")"
echo "PASS: --list-outputs says that JACK is not available, and nothing on stderr"

_e2e_start_app
e2e_wait_caption "Tambrel controller - memory 0 - no MIDI output" 20
sleep 1.5 # the port watch lists at least once
[[ ! -s $E2E_RUN_DIR/app.log ]] || e2e_fail "the panel wrote at its start:"$'\n'"$(cat "$E2E_RUN_DIR/app.log")"
echo "PASS: started without a JACK server, the panel says so and writes nothing"

jackd_named "$server"
first=$E2E_RUN_DIR/first.txt
e2e_start_capture_client $E2E_CAPTURE_CLIENT "$first"
capture_pid=$E2E_LAST_CAPTURE_PID
e2e_wait_caption "Tambrel controller - memory 0" 40
sleep 0.5
[[ $(e2e_capture_messages "$first" | wc -l) -eq 32 ]] ||
    e2e_fail "the server that appeared got no whole patch:"$'\n'"$(cat "$first")"
patch_lines "$first" 1 >"$E2E_TMP/patch.txt"
sed -n 25p "$E2E_TMP/patch.txt" | grep -qx "capture B0 0E 00" || e2e_fail "unexpected whole patch: $(cat "$E2E_TMP/patch.txt")"
echo "PASS: when the server appeared the panel opened device 1 and sent the whole patch"

# 2. The server stops under a held key.
key_x=23 key_y=394
xdotool mousemove --window "$E2E_WIN" $key_x $key_y mousedown 1 || e2e_fail "xdotool mousedown failed"
sleep 0.5
e2e_capture_messages "$first" | tail -n 1 | grep -qx "capture 90 30 40" || e2e_fail "the key did not send its Note On"
_e2e_stop "$E2E_JACKD_PID" TERM 100
E2E_JACKD_PID=""
# The capture client leaves with its server, after writing what it received.
_e2e_stop "$capture_pid" TERM 50
E2E_EXTRA_CAPTURE_PIDS=()
e2e_wait_caption "Tambrel controller - memory 0 - waiting for tambrel_e2e:capture" 40
sleep 1
_e2e_alive "$E2E_APP_PID" || e2e_fail "the panel died when the server stopped"
echo "PASS: the panel lives on without its server and waits for device 1's port by name"
e2e_screenshot waiting
xdotool mouseup 1 || e2e_fail "xdotool mouseup failed"
e2e_click 588 232 # "sResonance" 0 -> 3, while nothing listens

jackd_named "$server"
second=$E2E_RUN_DIR/second.txt
e2e_start_capture_client $E2E_CAPTURE_CLIENT "$second"
e2e_wait_caption "Tambrel controller - memory 0*" 40
sleep 0.5
e2e_screenshot reconnected
e2e_run_finish

{
    echo "80 30 40"
    sed '25s/.*/capture B0 0E 03/; s/^capture //' "$E2E_TMP/patch.txt"
} | e2e_expect_capture "$second" || exit 1
echo "PASS: after the restart the owed Note Off, then the whole patch with the resonance set meanwhile"
exit 0
