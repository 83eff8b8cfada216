#!/usr/bin/env bash
# The output chosen by name, lost and found again.
#
# A third capture client "tambrel_out" starts after the usual one, so its
# ports come after device 1 (tambrel_e2e:capture). With --output
# tambrel_out:capture the panel sends there and device 1 gets nothing.
# --list-outputs numbers all four JACK ports.
#
# Then tambrel_out stops: within about two seconds the caption says the panel
# waits for the port. A move of the global attack while it waits goes
# nowhere. A new tambrel_out starts: the panel opens it by itself and sends
# the whole patch (32 messages), which carries the move made while waiting.
# Esc then sends Panic: 128 Note Offs and All Notes Off.
#
# Usage: test_output.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
e2e_run_start_servers
device1=$E2E_CAPTURE_FILE
first=$E2E_RUN_DIR/out-first.txt
second=$E2E_RUN_DIR/out-second.txt
e2e_start_capture_client tambrel_out "$first"
out_pid=$E2E_LAST_CAPTURE_PID

listed=$("$E2E_APP_BIN" --list-outputs 2>/dev/null) || e2e_fail "--list-outputs failed"
want_listed=$'  0  tambrel_e2e:decoy\n  1  tambrel_e2e:capture\n  2  tambrel_out:decoy\n  3  tambrel_out:capture'
[[ $listed == *"$want_listed"* ]] || e2e_fail "--list-outputs printed:"$'\n'"$listed"
echo "PASS: --list-outputs numbers the capture clients' ports"

e2e_run_start_app --output tambrel_out:capture
e2e_wait_caption "Tambrel controller" 20
# Global attack "sA": vertical, widget at (16,40) size 18x89; a click below
# the thumb pages it by 8.
e2e_click 25 115
sleep 0.5

e2e_stop_capture_client "$out_pid"
start=$(date +%s%N)
e2e_wait_caption "Tambrel controller - waiting for tambrel_out:capture" 40
echo "PASS: the caption told of the lost port after $((($(date +%s%N) - start) / 1000000)) ms"
e2e_screenshot waiting
e2e_click 25 115 # 8 -> 16, while nothing listens

e2e_start_capture_client tambrel_out "$second"
e2e_wait_caption "Tambrel controller" 40
sleep 0.5
# Panic from the keyboard: the pointer rests on the window's background.
e2e_click 700 440
xdotool key --delay 0 Escape || e2e_fail "xdotool key failed"
sleep 0.5
e2e_screenshot reconnected
e2e_run_finish

e2e_expect_capture "$first" <<'EOF2' || exit 1
# attack 8 -> 127-8 on osc 1..3 attack, then global attack
B0 17 77
B0 1B 77
B0 1F 77
B0 0A 77
EOF2

{
    # The whole patch, in its order, with the attack of 16 set while waiting.
    printf '%s\n' "B0 0A 6F" "B0 0B 7F" "B0 0C 7F" "B0 0D 7F" \
        "B0 17 6F" "B0 18 7F" "B0 19 7F" "B0 1A 7F" \
        "B0 1B 6F" "B0 1C 7F" "B0 1D 7F" "B0 1E 7F" \
        "B0 1F 6F" "B0 20 7F" "B0 21 7F" "B0 22 7F" \
        "B0 29 00" "B0 28 01" "B0 0F 00" "B0 10 00" \
        "B0 24 00" "B0 25 00" "B0 26 00" "B0 27 00" \
        "B0 0E 00" "E0 00 00" "B0 11 7E" "B0 12 7E" "B0 13 7F" "B0 14 7E" "B0 15 01" "B0 16 00"
    # Panic
    for ((note = 0; note < 128; note++)); do printf '80 %02X 40\n' "$note"; done
    echo "B0 7B 00"
} | e2e_expect_capture "$second" || exit 1

[[ ! -s $device1 ]] || e2e_fail "device 1 received messages:"$'\n'"$(head "$device1")"
echo "PASS: device 1 got nothing"
exit 0
