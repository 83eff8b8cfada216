#!/usr/bin/env bash
# A patch leaves one panel as a patch file and comes into a fresh one.
#
#   1. A panel whose memory 0 holds a patch of its own sends that whole patch on Recall 0, then
#      Ctrl+E writes the panel to a patch file through the export dialog.
#   2. The command line, with no window system, exports memory 0 of the same bank: the same file.
#   3. A fresh panel (memory 0 the window's initial states) imports the file with Ctrl+I: the
#      controls that change send, then the whole patch, which is what the first panel sent.
#
# Usage: test_patch_files.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"

# A spot of the window's background, below the keyboard, that takes a click without doing anything.
focus_panel() { e2e_click 300 430; }
# Types a file's path into the file dialog that is up, and takes it.
choose_file() {
    sleep 0.5
    xdotool type --delay 10 "$1" || e2e_fail "cannot type into the file dialog"
    xdotool key Return
    sleep 0.5
}
last_whole_patch() { e2e_capture_messages "$1" | tail -n 32; }

# Memory 0: attack 8 everywhere, Saw on the global box and the oscillators, cutoff 5000, detunes,
# resonance 40, Note Offset 36, volume 100.
patch_slot=(119 127 127 127 119 127 127 127 119 127 127 127 119 127 127 127
    36 20 90 40 5000 1 0 0 1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0 0 0 0 0 126 126 127 126 64 1 100 0)
E2E_BANK_FILE=$E2E_TMP/patch.TBR
e2e_write_bank "$E2E_BANK_FILE" "${patch_slot[@]}"
exported=$E2E_TMP/exported.tbpatch

# 1. Recall 0, then Ctrl+E.
e2e_run_start
e2e_click 652 44
sleep 0.3
focus_panel
xdotool key ctrl+e
choose_file "$exported"
e2e_screenshot exported
[[ -f $exported ]] || e2e_fail "Ctrl+E and the export dialog wrote no $exported"
bank1=$E2E_RUN_DIR/app/Default.TBR
e2e_run_finish
first=$E2E_CAPTURE_FILE
grep -q '"format": "Tambrel patch"' "$exported" || e2e_fail "the exported file is not a patch file"
echo "PASS: Ctrl+E wrote the panel to a patch file"

# 2. The command line's export of the same memory, without a window system.
(cd "$(dirname "$bank1")" && env -u DISPLAY QT_QPA_PLATFORM= ./"$(basename "$E2E_APP_BIN")" --export-patch 0 "$E2E_TMP/cli.tbpatch") ||
    e2e_fail "tambrel --export-patch failed"
cmp -s "$exported" "$E2E_TMP/cli.tbpatch" || {
    diff "$exported" "$E2E_TMP/cli.tbpatch"
    e2e_fail "the command line's export differs from the window's (above)"
}
echo "PASS: --export-patch 0 wrote the same file without a window"

# 3. A fresh panel imports it.
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start
focus_panel
xdotool key ctrl+i
choose_file "$exported"
e2e_screenshot imported
e2e_run_finish
second=$E2E_CAPTURE_FILE
[[ $(e2e_capture_messages "$second" | wc -l) -gt 32 ]] || e2e_fail "the import sent no controls before the whole patch"
_e2e_diff <(last_whole_patch "$first") <(last_whole_patch "$second") \
    "the import ends with the whole patch that the first panel sent" "first panel" "fresh panel" || exit 1
exit 0
