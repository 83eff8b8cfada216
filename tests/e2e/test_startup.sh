#!/usr/bin/env bash
# Start-up and leaving, with the real binary and a bank file next to it.
#
# The bank's slot 0 holds Note Offset 36 and a sound: the three oscillators' attack and the global
# attack at 100 (stored 27), Saw everywhere, the cutoff at 200, the output volume at 90 and the
# filter sustain stored 60; the rest is the window's initial panel. Start-up sets the panel from it,
# and only the controls that this changes send: the attack (copied into the oscillators first),
# Saw (copied first), the cutoff. The output volume and the filter sustain send only on a click.
# The file also holds another tool's bytes after slot 0's 104 bytes and after record 21.
#
#   1. Start, then the space bar: the focus is on "Ende", which writes the bank (the same bytes:
#      nothing was stored) and ends the app with status 0.
#   2. Start again, play the lowest key (note 36), then close the window as its close box would:
#      the app ends with status 0 without writing the bank.
#
# Usage: test_startup.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"

slot0=("${E2E_FRESH_PANEL_SLOT[@]}")
slot0[0]=27 slot0[4]=27 slot0[8]=27 slot0[12]=27            # A, A1, A2, A3
slot0[16]=36                                                 # NoteOffset
slot0[20]=200                                                # Cutoff
slot0[24]=1 slot0[28]=1 slot0[32]=1 slot0[36]=1              # Saw, Saw1, Saw2, Saw3
slot0[40]=4660                                               # a reserved word
slot0[46]=60 slot0[50]=90                                    # FS, Volume
fixture=$E2E_TMP/fixture.TBR
e2e_write_bank "$fixture" "${slot0[@]}"
printf 'another tool keeps this here' | dd of="$fixture" bs=1 seek=300 conv=notrunc status=none
printf 'and this after record 21' >>"$fixture"
E2E_BANK_FILE=$fixture

startup_stream() {
    cat <<'END'
# the attack at 100: the oscillators first, then the global
B0 17 1B
B0 1B 1B
B0 1F 1B
B0 0A 1B
# Saw: the oscillators first, then the global mask
B0 25 02
B0 26 02
B0 27 02
B0 24 02
# the cutoff at 200
E0 48 01
END
}

# wait_for_exit WHAT: the app ends by itself with status 0.
wait_for_exit() {
    _e2e_poll 100 "" eval '! _e2e_alive "$E2E_APP_PID"' || e2e_fail "the app did not end ($1)"
    wait "$E2E_APP_PID"
    local status=$?
    E2E_APP_PID=""
    [[ $status -eq 0 ]] || e2e_fail "the app ended with status $status ($1)"
}

# 1. The space bar right after start-up presses "Ende".
e2e_run_start
bank=$E2E_RUN_DIR/app/Default.TBR
loaded=$(stat -c %i "$bank")
xdotool windowfocus "$E2E_WIN" && sleep 0.2 && xdotool key --delay 0 space
wait_for_exit "space bar on Ende"
# A save writes a new file and renames it over the old one: a new inode shows that it wrote.
[[ $(stat -c %i "$bank") != "$loaded" ]] || e2e_fail "Ende did not write the bank"
cmp -s "$fixture" "$bank" || e2e_fail "Ende did not write back the bank as it was loaded, foreign bytes included"
echo "PASS: the space bar on Ende ended the app with 0 and wrote the loaded bank back byte for byte"
e2e_run_finish
startup_stream | e2e_expect_capture || exit 1

# 2. The keys play from slot 0's Note Offset; the close box ends the app without the shutdown.
closer=$(dirname "$E2E_CAPTURE_BIN")/tambrel_close_window
e2e_run_start
bank=$E2E_RUN_DIR/app/Default.TBR
written=$(stat -c '%i %y' "$bank")
e2e_click 24 395 # the lowest key, below the black keys
sleep 0.3
if [[ -x $closer ]]; then
    "$closer" "$E2E_WIN" || e2e_fail "could not send the window its close request"
    wait_for_exit "close box"
    [[ $(stat -c '%i %y' "$bank") == "$written" ]] || e2e_fail "closing the window wrote the bank"
    echo "PASS: the close box ended the app with 0 and left the bank file alone"
else
    echo "NOTE: $closer not built (no xcb development files): close box not tried"
fi
e2e_run_finish
{
    startup_stream
    echo "90 24 40"
    echo "80 24 40"
} | e2e_expect_capture || exit 1
exit 0
