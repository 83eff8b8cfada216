#!/usr/bin/env bash
# The output chosen by name, lost and found again.
#
# A third capture client "tambrel_out" starts after the usual one, so its
# ports come after device 1 (tambrel_e2e:capture). With --output
# tambrel_out:capture the panel sends there and device 1 gets nothing.
# --list-outputs numbers all four JACK ports.
#
# Then tambrel_out stops under a held key (the lowest: Note On 0, as start-up
# set the Note Offset to 0), and the key is let go at once, before the panel can
# have noticed: that Note Off reaches nobody. Within about two seconds the
# caption says the panel waits for the port. A move of the resonance while it
# waits goes nowhere. A new tambrel_out starts: the panel opens it by itself and
# sends the Note Off it owes, then the whole patch (32 messages), which carries
# the move made while waiting. Esc then sends Panic: 128 Note Offs and All Notes
# Off.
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
e2e_wait_caption "Tambrel controller - memory 0" 20
sleep 0.3
# What start-up sent is not looked at here, only where it went.
started=$(wc -l <"$first")
((started > 0)) || e2e_fail "start-up sent nothing to tambrel_out:capture"
# "sResonance": horizontal, at 0 before and after start-up, widget at
# (508,224) size 97x17; a click right of the thumb pages it by 3.
e2e_click 588 232
sleep 0.5
# The lowest key, held.
xdotool mousemove --window "$E2E_WIN" 23 394 mousedown 1 || e2e_fail "xdotool mousedown failed"
sleep 0.5

e2e_stop_capture_client "$out_pid"
start=$(date +%s%N)
xdotool mouseup 1 || e2e_fail "xdotool mouseup failed"
e2e_wait_caption "Tambrel controller - memory 0* - waiting for tambrel_out:capture" 40
echo "PASS: the caption told of the lost port after $((($(date +%s%N) - start) / 1000000)) ms"
e2e_screenshot waiting
e2e_click 588 232 # 3 -> 6, while nothing listens

e2e_start_capture_client tambrel_out "$second"
e2e_wait_caption "Tambrel controller - memory 0*" 40
sleep 0.5
# Panic from the keyboard: the pointer rests on the window's background.
e2e_click 700 440
xdotool key --delay 0 Escape || e2e_fail "xdotool key failed"
sleep 0.5
e2e_screenshot reconnected
e2e_run_finish

[[ ! -s $device1 ]] || e2e_fail "device 1 received messages:"$'\n'"$(head "$device1")"
echo "PASS: device 1 got nothing"

tail -n +$((started + 1)) "$first" >"$E2E_TMP/after-start.txt"
e2e_expect_capture "$E2E_TMP/after-start.txt" <<'EOF2' || exit 1
# resonance 0 -> 3, the key held
B0 0E 03
90 00 40
EOF2
if grep -qv '^capture ' "$first"; then e2e_fail "start-up reached tambrel_out:decoy"; fi

# The Note Off owed; then the whole patch, in its order, whatever start-up set:
# the controllers as they follow each other, with the resonance of 6 set while
# waiting; then Panic.
patch_order="B0 0A|B0 0B|B0 0C|B0 0D|B0 17|B0 18|B0 19|B0 1A|B0 1B|B0 1C|B0 1D|B0 1E|B0 1F|B0 20|B0 21|B0 22"
patch_order+="|B0 29|B0 28|B0 0F|B0 10|B0 24|B0 25|B0 26|B0 27|B0 0E|E0|B0 11|B0 12|B0 13|B0 14|B0 15|B0 16"
e2e_capture_messages "$second" | head -n 1 | grep -qx "capture 80 00 40" ||
    e2e_fail "the reopened port did not get the Note Off of the key let go as its port went first:"$'\n'"$(head -n 3 "$second")"
got=$(e2e_capture_messages "$second" | sed -n 2,33p | awk '{ print ($2 == "E0") ? $2 : $2 " " $3 }' | paste -sd'|')
[[ $got == "$patch_order" ]] || e2e_fail "the reopened port did not get the whole patch first: $got"
e2e_capture_messages "$second" | sed -n 26p | grep -qx "capture B0 0E 06" ||
    e2e_fail "the whole patch did not carry the resonance set while waiting"
tail -n +34 "$second" >"$E2E_TMP/panic.txt"
for ((note = 0; note < 128; note++)); do printf '80 %02X 40\n' "$note"; done | {
    cat
    echo "B0 7B 00"
} | e2e_expect_capture "$E2E_TMP/panic.txt" || exit 1
echo "PASS: the owed Note Off, the whole patch, then Panic's 129 messages"
exit 0
