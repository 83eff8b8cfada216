#!/usr/bin/env bash
# The computer keyboard plays the keys, with the real binary and real key events of the X server.
#
# A bank whose slot 0 is the window's initial panel: Note Offset 48, nothing sent at start-up.
#
#   1. Z plays key offset 24 (note 72); Q held down long enough for the auto-repeat plays key
#      offset 36 (note 84) once; X held while "-", held as long, moves the rows down one octave
#      ends the note it began (key offset 26, note 74) when it comes up, and Z then plays note 60;
#      Ctrl+X plays nothing; typed into the Note Offset box, "60" sets the offset (the box keeps
#      its digits) and Z then plays note 72.
#   2. With a German layout, where the letters Y and Z swap places, the places play as before:
#      the key that carries Y plays key offset 24 (note 72), the one that carries Z key offset 45
#      (note 93).
#
# Usage: test_keys.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
E2E_BANK_FILE=$(e2e_fresh_panel_bank)

# keys KEY...: one key stroke after another, with time for each to be played.
keys() {
    local k
    for k in "$@"; do
        xdotool key --delay 0 "$k" || e2e_fail "xdotool key $k failed"
        sleep 0.15
    done
}

# 1. Both rows, the auto-repeat, an octave key, Ctrl, the Note Offset box.
e2e_run_start
xdotool windowfocus "$E2E_WIN" && sleep 0.2
keys z
xdotool keydown q && sleep 0.8 && xdotool keyup q && sleep 0.15
xdotool keydown x && sleep 0.15
xdotool keydown minus && sleep 0.8 && xdotool keyup minus && sleep 0.15
xdotool keyup x && sleep 0.15
keys z ctrl+x
e2e_click 100 289 # the Note Offset box
keys ctrl+a 6 0 Tab z
e2e_run_finish
e2e_expect_capture <<'END' || exit 1
# Z: key offset 24
90 48 40
80 48 40
# Q held: key offset 36, once
90 54 40
80 54 40
# X held across the octave move: the note it began, key offset 26
90 4A 40
80 4A 40
# an octave down, Z: key offset 12
90 3C 40
80 3C 40
# Note Offset 60, Z: key offset 12
90 48 40
80 48 40
END
echo "PASS: both rows, the auto-repeat, the octave key with a key held across it, Ctrl and the Note Offset box"

# 2. By place, not by letter.
if ! setxkbmap -display "$DISPLAY" de 2>"$E2E_TMP/setxkbmap.err"; then
    echo "NOTE: setxkbmap could not set a German layout ($(cat "$E2E_TMP/setxkbmap.err")): places not tried"
    exit 0
fi
e2e_run_start
xdotool windowfocus "$E2E_WIN" && sleep 0.2
keys y z
e2e_run_finish
setxkbmap -display "$DISPLAY" us
e2e_expect_capture <<'END' || exit 1
# the key that carries Y on a German keyboard: the place of Z, key offset 24
90 48 40
80 48 40
# the key that carries Z: the place of Y, key offset 45
90 5D 40
80 5D 40
END
echo "PASS: the keys play by their place whatever the layout"
exit 0
