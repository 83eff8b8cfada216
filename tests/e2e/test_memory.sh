#!/usr/bin/env bash
# Store and Recall in the real window.
#
# The app starts in a clean folder with a bank whose slot 0 is the window's initial panel (every
# other slot empty), so start-up sends nothing and the panel shows the window's initial states.
# The scenario:
#   1. pages the global attack from 0 to 8 and ticks the global Saw box (as a user would);
#   2. presses Store 7: nothing is sent, and "Default.TBR" appears beside the executable, 21
#      whole records long, slot 7 holding the panel and every other byte as it was;
#   3. presses Recall 0 (the initial panel) and then Recall 7: each sends the controls that change,
#      as their own handlers do, and then the whole patch once more.
#
# The expectations below follow from the panel the app starts with (STARTING STATE). Should the
# app come up in another state, only the blocks marked with it change.
#
# Usage: test_memory.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"

# Widgets (window pixels, at 15 twips per pixel): Recall k and Store k are 25x17 buttons in three
# columns of seven; column k div 7 starts at x 640 + 32 * column; Recall rows at y 36 + 16 * row,
# Store rows at y 176 + 20 * row.
recall_click() { e2e_click $((652 + 32 * ($1 / 7))) $((44 + 16 * ($1 % 7))); }
store_click() { e2e_click $((652 + 32 * ($1 / 7))) $((184 + 20 * ($1 % 7))); }

# record_hex W0 ... W51: the 104 bytes of a patch record, 16-bit little-endian, as od prints them.
record_hex() {
    local w
    for w in "$@"; do printf '%02x %02x\n' $((w & 255)) $(((w >> 8) & 255)); done
}

# Slot 0 of the bank is the window's initial panel: start-up sends nothing and leaves the panel
# in the window's initial states.
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start
bank=$E2E_RUN_DIR/app/Default.TBR

# 1. Global attack "sA" (widget at (16,40) size 18x89): a click below the thumb pages 0 -> 8.
e2e_click 25 115
# Global "Saw" check box "cSaw" (widget at (16,224) size 93x13).
e2e_click 22 230

# 2. Store 7.
store_click 7
sleep 0.3
[[ -f $bank ]] || e2e_fail "Store 7 did not write $bank"
size=$(stat -c %s "$bank")
[[ $size -eq 21504 ]] || e2e_fail "the bank file is $size bytes, not 21 records of 1024"
# Slot 7 (record 8, byte 7168) in record order: A D S R, A1..R1, A2..R2, A3..R3 (127 minus the
# slider), NoteOffset, Detune2, Detune3, Resonance, Cutoff, LP HP BP, Saw Tri Square Noise for
# Global and oscillators 1 to 3, four reserved words, FA FD FS FR, FDepth, Reverse, Volume, Hold.
# STARTING STATE: attack 8 everywhere, Saw everywhere, the window's initial filter envelope (1 1 0 1),
# depth 1, "L" ticked, Note Offset 48.
want_slot7=$(record_hex 119 127 127 127 119 127 127 127 119 127 127 127 119 127 127 127 \
    48 0 0 0 0 1 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 126 126 127 126 1 0 0 0)
got_slot7=$(od -An -v -tx1 -w2 -j 7168 -N 104 "$bank" | sed 's/^ //')
if [[ $got_slot7 != "$want_slot7" ]]; then
    diff <(echo "$want_slot7") <(echo "$got_slot7")
    e2e_fail "slot 7 of the bank file is not the panel (differences above: expected, got)"
fi
# Every other byte is the bank the app started with (slot 0 the initial panel, the rest zero).
others=$(cmp -l "$E2E_BANK_FILE" "$bank" | awk '$1 <= 7168 || $1 > 7168 + 104' | wc -l)
[[ $others -eq 0 ]] || e2e_fail "$others bytes outside slot 7 changed"
echo "PASS: Store 7 wrote the panel into slot 7 of a 21-record bank, every other byte as it was"

# 3. Recall 0, then Recall 7.
recall_click 0
recall_click 7
sleep 0.5
e2e_screenshot recalled
e2e_run_finish

{
    cat <<'EOF'
# 1. the user's attack page (127-8 = 0x77 on the oscillators, then the global) and Saw (mask 2)
B0 17 77
B0 1B 77
B0 1F 77
B0 0A 77
B0 25 02
B0 26 02
B0 27 02
B0 24 02
# 2. Store 7 sends nothing.
# 3a. Recall 0 (the initial panel): the global attack back to 0, copying into the three
# oscillators first; the global Saw clears and clears the oscillators' Saw; nothing else changes.
B0 17 7F
B0 1B 7F
B0 1F 7F
B0 0A 7F
B0 25 00
B0 26 00
B0 27 00
B0 24 00
EOF
    echo "# then the whole patch of the initial panel"
    e2e_whole_patch 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 0 1 0 0 0 0 0 0 0 0 126 126 127 126 1 0
    cat <<'EOF'
# 3b. Recall 7: attack back to 8 through the global slider, Saw back on through the global box;
# the oscillators' own steps and the filter change nothing more.
B0 17 77
B0 1B 77
B0 1F 77
B0 0A 77
B0 25 02
B0 26 02
B0 27 02
B0 24 02
EOF
    echo "# then the whole patch of slot 7"
    e2e_whole_patch 119 127 127 127 119 127 127 127 119 127 127 127 119 127 127 127 0 1 0 0 2 2 2 2 0 0 126 126 127 126 1 0
} | e2e_expect_capture || exit 1
exit 0
