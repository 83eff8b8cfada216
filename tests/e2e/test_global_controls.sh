#!/usr/bin/env bash
# The global attack slider and the global Saw box drive the three oscillators.
#
# Clicking the attack track below its thumb pages it from 0 to 8; the value is
# copied into the attack slider of each oscillator, each of which sends
# 127-8 = 0x77 on its controller (23, 27, 31), then the global one sends on
# controller 10. Ticking the global Saw box ticks each oscillator's Saw box,
# which sends its waveform mask (2) on controllers 37, 38, 39, then the global
# box sends on controller 36. All of it must go to MIDI device 1 only.
#
# Usage: test_global_controls.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
# Slot 0 of the bank is the window's initial panel: start-up sends nothing and leaves the panel
# in the window's initial states.
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start
e2e_screenshot start

# Global attack "sA": vertical, 0 at the top, widget at (16,40) size 18x89.
e2e_click 25 115
# Global "Saw" check box "cSaw": widget at (16,224) size 93x13.
e2e_click 22 230

sleep 0.5
e2e_screenshot end
e2e_run_finish

e2e_expect_capture <<'EOF' || exit 1
# attack 8 -> 127-8 on osc 1..3 attack, then global attack
B0 17 77
B0 1B 77
B0 1F 77
B0 0A 77
# Saw on -> mask 2 on osc 1..3 waveform, then global waveform
B0 25 02
B0 26 02
B0 27 02
B0 24 02
EOF
exit 0
