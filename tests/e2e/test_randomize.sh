#!/usr/bin/env bash
# "Randomize" gives the same patches after every start: two runs of the app,
# each pressing "Randomize" three times, send identical byte streams.
#
# Each press sends the messages of the controls the random patch changed and
# then the whole patch once more (32 messages), so a run sends at least 96.
# The first draw of a fresh start sets the global attack to 104, which the
# oscillators' attack sliders copy first: 127-104 = 0x17 on 23, 27, 31, 10.
#
# Usage: test_randomize.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"

# "Randomize" (Command1): widget at (536,416) size 97x21.
three_presses() {
    e2e_run_start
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

count=$(e2e_capture_messages "$first" | grep -c '^capture ')
if ((count < 96)); then
    echo "FAIL: only $count messages for three presses"
    exit 1
fi
start=$(e2e_capture_messages "$first" | head -n 4 | tr '\n' '|')
if [[ $start != "capture B0 17 17|capture B0 1B 17|capture B0 1F 17|capture B0 0A 17|" ]]; then
    echo "FAIL: the first press did not start with the pinned global attack copy: $start"
    exit 1
fi
echo "PASS: $count messages, the first press as pinned"
exit 0
