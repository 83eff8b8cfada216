#!/usr/bin/env bash
# A Store taken back, and the last session one key away after a restart.
#
# The bank's slot 0 is the window's initial panel (start-up sends nothing); memory 4 is named
# "Fat bass", holds a patch of its own and another tool's bytes after it.
#   1. Tick the global Saw box, Store 4 over "Fat bass", then Ctrl+Z: the bank file and its names
#      file are byte for byte as before, and the panel keeps its Saw (sent again as a Recall sends).
#      Ctrl+R sends the panel's whole patch, to compare with below.
#   2. The close box ends the panel; a second run starts as always (memory 0, nothing sent), and
#      its first Ctrl+Z, "Undo start-up: back to the last session", sets the panel as the first run
#      left it: the Saw boxes send, then that run's whole patch.
#
# Usage: test_store_and_session.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
closer=$(dirname "$E2E_CAPTURE_BIN")/tambrel_close_window
[[ -x $closer ]] || e2e_skip "$closer not built (no xcb development files): the close box cannot be tried"

press() {
    xdotool key --delay 0 "$1" || e2e_fail "xdotool key $1 failed"
    sleep 0.3
}
# Store k: 25x17 buttons in three columns of seven, column k div 7 at x 640 + 32 * column, rows at
# y 176 + 20 * row.
store_click() { e2e_click $((652 + 32 * ($1 / 7))) $((184 + 20 * ($1 % 7))); }
# A spot of the window's background, below the keyboard, that takes a click without doing anything.
focus_panel() { e2e_click 300 430; }

bank=$E2E_TMP/library.TBR
e2e_write_bank "$bank" "${E2E_FRESH_PANEL_SLOT[@]}"
slot4=("${E2E_FRESH_PANEL_SLOT[@]}")
slot4[20]=5000 slot4[18]=30 # Cutoff, Detune3
e2e_write_bank "$E2E_TMP/slot4.TBR" "${slot4[@]}"
dd if="$E2E_TMP/slot4.TBR" of="$bank" bs=1024 count=1 seek=4 conv=notrunc status=none
printf 'another tool keeps this here' | dd of="$bank" bs=1 seek=$((4 * 1024 + 300)) conv=notrunc status=none
printf '4\tFat bass\n' >"$bank.names"
cp "$bank" "$E2E_TMP/bank.before"
cp "$bank.names" "$E2E_TMP/names.before"
E2E_BANK_FILE=$bank

# The whole patch of the initial panel with Saw ticked in the "Global" group (and so everywhere).
saw=(127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 0 1 0 0 2 2 2 2 0 0 126 126 127 126 1 0)
saw_boxes() { printf 'B0 %s 02\n' 25 26 27 24; }

# 1. Saw, Store 4, Ctrl+Z, Ctrl+R.
e2e_run_start
app_bank=$E2E_RUN_DIR/app/Default.TBR
e2e_wait_caption "Tambrel controller - memory 0" 20
e2e_click 22 230 # the global "Saw" box
store_click 4
e2e_wait_caption "Tambrel controller - memory 4: Fat bass" 20
cmp -s "$app_bank" "$E2E_TMP/bank.before" && e2e_fail "Store 4 did not write the bank"
e2e_screenshot stored
press ctrl+z
e2e_wait_caption "Tambrel controller - memory 0*" 20
cmp -s "$app_bank" "$E2E_TMP/bank.before" || e2e_fail "after Ctrl+Z the bank is not byte for byte as before the Store"
cmp -s "$app_bank.names" "$E2E_TMP/names.before" || e2e_fail "after Ctrl+Z the names file is not as before the Store"
echo "PASS: Ctrl+Z after Store 4 put the bank and its names back byte for byte"
press ctrl+r
sleep 1 # the session is kept within a second
"$closer" "$E2E_WIN" || e2e_fail "could not send the window its close request"
_e2e_poll 100 "" eval '! _e2e_alive "$E2E_APP_PID"' || e2e_fail "the close box did not end the app"
wait "$E2E_APP_PID"
E2E_APP_PID=""
e2e_run_finish
{
    echo "# the Saw box: the oscillators' boxes first, then the global one"
    saw_boxes
    echo "# Ctrl+Z: the memory is back, the panel set as a Recall sets it"
    e2e_whole_patch "${saw[@]}"
    echo "# Ctrl+R"
    e2e_whole_patch "${saw[@]}"
} | e2e_expect_capture || exit 1
[[ -f $XDG_CONFIG_HOME/Tambrel/"Tambrel controller.session" ]] || e2e_fail "no session file beside the settings"

# 2. Restart; Ctrl+Z.
e2e_run_start
e2e_wait_caption "Tambrel controller - memory 0" 20
focus_panel
press ctrl+z
e2e_wait_caption "Tambrel controller - memory 0*" 20
e2e_screenshot session
e2e_run_finish
{
    echo "# the start sends nothing; Ctrl+Z: the Saw boxes, then the last run's whole patch"
    saw_boxes
    e2e_whole_patch "${saw[@]}"
} | e2e_expect_capture || exit 1
exit 0
