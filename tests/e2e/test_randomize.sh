#!/usr/bin/env bash
# "Randomize" gives the same patches after every start: two runs of the app,
# each pressing "Randomize" three times, send identical byte streams. A third
# run mutates the panel (Ctrl+M) three times first: its presses still end with
# the same patch, the last whole patch being the same 32 messages.
#
# The app starts without a bank file, so start-up first sets the panel to the
# empty slot 0 and sends the 21 messages of the controls that this changes.
# Each press then sends the messages of the controls the random patch changed
# and the whole patch once more (32 messages), so a run sends at least 117.
# The first draw of a fresh start sets the global attack to 104, which the
# oscillators' attack sliders copy first: 127-104 = 0x17 on 23, 27, 31, 10.
#
# Usage: test_randomize.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"

# "Randomize" (Command1): widget at (536,416) size 97x21.
three_presses() {
    e2e_run_start
    if [[ ${2:-} == mutated ]]; then
        xdotool windowfocus "$E2E_WIN" && sleep 0.2
        for _ in 1 2 3; do xdotool key --delay 0 ctrl+m && sleep 0.2; done
    fi
    e2e_click 584 426
    e2e_click 584 426
    e2e_click 584 426
    sleep 0.5
    e2e_screenshot "randomized-$1"
    e2e_run_finish
}

three_presses first
first=$E2E_CAPTURE_FILE
three_presses second
second=$E2E_CAPTURE_FILE

e2e_compare_captures "$first" "$second" || exit 1
three_presses mutated mutated
mutated=$E2E_CAPTURE_FILE
[[ $(e2e_capture_messages "$mutated" | wc -l) -gt $(e2e_capture_messages "$first" | wc -l) ]] ||
    e2e_fail "Ctrl+M sent nothing"
e2e_capture_messages "$first" | tail -n 32 >"$E2E_TMP/whole.first"
e2e_capture_messages "$mutated" | tail -n 32 >"$E2E_TMP/whole.mutated"
_e2e_diff "$E2E_TMP/whole.first" "$E2E_TMP/whole.mutated" "Randomize after Mutate ends with the same patch" \
    "without Mutate" "after Mutate" || exit 1

count=$(e2e_capture_messages "$first" | grep -c '^capture ')
if ((count < 21 + 96)); then
    echo "FAIL: only $count messages for three presses"
    exit 1
fi
startup=$(e2e_capture_messages "$first" | head -n 21 | tr '\n' ' ')
want_startup="capture B0 17 00 capture B0 1B 00 capture B0 1F 00 capture B0 0A 00 capture B0 18 00 capture B0 1C 00 capture B0 20 00 capture B0 0B 00 capture B0 19 00 capture B0 1D 00 capture B0 21 00 capture B0 0C 00 capture B0 1A 00 capture B0 1E 00 capture B0 22 00 capture B0 0D 00 capture B0 11 00 capture B0 12 00 capture B0 14 00 capture B0 15 00 capture B0 28 00 "
if [[ $startup != "$want_startup" ]]; then
    echo "FAIL: start-up without a bank did not send the empty slot 0's changes: $startup"
    exit 1
fi
start=$(e2e_capture_messages "$first" | sed -n 22,25p | tr '\n' '|')
if [[ $start != "capture B0 17 17|capture B0 1B 17|capture B0 1F 17|capture B0 0A 17|" ]]; then
    echo "FAIL: the first press did not start with the pinned global attack copy: $start"
    exit 1
fi
echo "PASS: $count messages, the first press as pinned"
exit 0
