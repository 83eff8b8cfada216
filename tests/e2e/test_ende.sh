#!/usr/bin/env bash
# "Ende" leaves no note of the panel's own sounding, with the real binary, real pointer and key
# events of the X server and a real JACK capture.
#
# A bank whose slot 0 is the window's initial panel: Note Offset 48, nothing sent at start-up.
# "Note Hold" ticked, the lowest key clicked (note 48, held), "Note Hold" cleared; Z held down on
# the computer keyboard (note 72); then "Ende" clicked while Z is still down. The capture gets a
# Note Off for each, in the order they began, before the port goes; the panel ends by itself.
#
# Usage: test_ende.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
E2E_BANK_FILE=$(e2e_fresh_panel_bank)

e2e_run_start
e2e_click 24 314 # "Note Hold"
e2e_click 24 395 # the lowest key, below the black keys
e2e_click 24 314 # "Note Hold" again: cleared, the note stays held
xdotool keydown z && sleep 0.3
e2e_screenshot before-ende
e2e_click 692 426 # "Ende"
_e2e_poll 100 "" eval '! _e2e_alive "$E2E_APP_PID"' || e2e_fail "\"Ende\" did not end the panel"
wait "$E2E_APP_PID"
status=$?
E2E_APP_PID=""
xdotool keyup z
[[ $status -eq 0 ]] || e2e_fail "the panel ended with status $status"
e2e_run_finish
e2e_expect_capture <<'END' || exit 1
# the held key and the computer key
90 30 40
90 48 40
# "Ende": both ended, in the order they began
80 30 40
80 48 40
END
echo "PASS: \"Ende\" ended the held note and the computer key's note before the port closed"
exit 0
