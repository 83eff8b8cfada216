#!/usr/bin/env bash
# Undo, redo and compare in the real window, with the keys a user presses.
#
# The app starts with a bank whose slot 0 is the window's initial panel, so start-up sends
# nothing. The scenario:
#   1. pages the global attack from 0 to 8 (the three oscillators follow): memory 0 is changed;
#   2. Ctrl+Z sets the panel back as a Recall does: the attack and its copies, then the whole patch;
#   3. Ctrl+Shift+Z sets the moved attack again, the same way;
#   4. Ctrl+B sets memory 0 as stored, and Ctrl+B again the edited panel, each as a Recall does.
# The caption follows each step.
#
# Usage: test_design.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start

press() {
    xdotool key --delay 0 "$1" || e2e_fail "xdotool key $1 failed"
    sleep 0.3
}

e2e_wait_caption "Tambrel controller - memory 0" 20
# 1. Global attack "sA" (widget at (16,40) size 18x89): a click below the thumb pages 0 -> 8.
e2e_click 25 115
e2e_wait_caption "Tambrel controller - memory 0*" 20
# 2. to 4., with the focus on the slider that was clicked.
press ctrl+z
e2e_wait_caption "Tambrel controller - memory 0" 20
press ctrl+shift+z
e2e_wait_caption "Tambrel controller - memory 0*" 20
press ctrl+b
e2e_wait_caption "Tambrel controller - memory 0 (stored)" 20
e2e_screenshot comparing
press ctrl+b
e2e_wait_caption "Tambrel controller - memory 0*" 20
e2e_run_finish

# The whole patch of the initial panel, and of the panel with the attack at 8.
initial=(127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 0 1 0 0 0 0 0 0 0 0 126 126 127 126 1 0)
moved=(119 127 127 127 119 127 127 127 119 127 127 127 119 127 127 127 0 1 0 0 0 0 0 0 0 0 126 126 127 126 1 0)
attack() { printf 'B0 %s %s\n' 17 "$1" 1B "$1" 1F "$1" 0A "$1"; }
{
    echo "# 1. the user's attack page: the oscillators' copies, then the global"
    attack 77
    echo "# 2. Ctrl+Z: the attack back to 0 through the global slider, then the whole patch"
    attack 7F
    e2e_whole_patch "${initial[@]}"
    echo "# 3. Ctrl+Shift+Z: the attack at 8 again"
    attack 77
    e2e_whole_patch "${moved[@]}"
    echo "# 4. Ctrl+B: memory 0 as stored; Ctrl+B: the edited panel"
    attack 7F
    e2e_whole_patch "${initial[@]}"
    attack 77
    e2e_whole_patch "${moved[@]}"
} | e2e_expect_capture || exit 1
exit 0
