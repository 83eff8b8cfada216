#!/usr/bin/env bash
# The MIDI input, with the real binary: a JACK client plays into the panel's input port and the
# capture client records what the panel sends on.
#
#   1. A note on channel 4 and a Modulation on channel 5 pass through on channel 1, each in the
#      same cycle and at the same frame as it was played (the same time stamp, to the frame).
#   2. A right click on the resonance slider, "Learn MIDI controller", and a move of CC 74 binds
#      it; the next moves of CC 74 move the resonance (its own message goes out, not CC 74).
#   3. Program Change 0 recalls memory 0 as its Recall button does: the resonance goes back and the
#      whole patch follows; the caption loses its changed mark.
#   4. A note held when the sending client ends gets its Note Off; the caption waits for the input.
#   5. A real peer, jack_midiseq (jackd2), loops a note into the input: its Note Ons come through a
#      loop apart to the frame.
#
# Usage: test_input.sh APP_BINARY CAPTURE_BINARY PLAYER_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

[[ $# -eq 3 && -x $3 ]] || { echo "usage: $0 APP_BINARY CAPTURE_BINARY PLAYER_BINARY" >&2; exit 2; }
PLAYER_BIN=$(readlink -f -- "$3")
e2e_setup "$1" "$2"
_e2e_need jack_midiseq

SENDER_PID=""
# start_sender: the client "tambrel_send" with its port "out", fed from a pipe.
start_sender() {
    SENDER_LOG=$E2E_RUN_DIR/sent.txt
    mkfifo "$E2E_RUN_DIR/commands"
    "$PLAYER_BIN" tambrel_send "$SENDER_LOG" <"$E2E_RUN_DIR/commands" >"$E2E_RUN_DIR/sender.out" \
        2>"$E2E_RUN_DIR/sender.err" &
    SENDER_PID=$!
    _e2e_register_pid "$SENDER_PID"
    exec 7>"$E2E_RUN_DIR/commands"
    _e2e_poll 100 "$SENDER_PID" grep -qx ready "$E2E_RUN_DIR/sender.out" || e2e_fail "the sender did not become ready"
}
# play COMMAND...: one command to the sender, and the wait until it has played.
play() {
    local synced
    synced=$(grep -c synced "$E2E_RUN_DIR/sender.out")
    echo "$*" >&7
    echo sync >&7
    _e2e_poll 50 "$SENDER_PID" _synced_past "$synced" || e2e_fail "the sender did not play: $*"
    sleep 0.15
}
_synced_past() { (($(grep -c synced "$E2E_RUN_DIR/sender.out") > $1)); }

# menu_click X Y: a left click at pixel (X, Y) of the window's client area on a menu that is up
# there (the pointer is then over the menu, not the window, as e2e_click checks).
menu_click() {
    local X='' Y='' WINDOW='' SCREEN='' WIDTH='' HEIGHT=''
    eval "$(xdotool getwindowgeometry --shell "$E2E_WIN" 2>/dev/null)"
    [[ -n $X && -n $Y ]] || e2e_fail "cannot read the geometry of window $E2E_WIN"
    xdotool mousemove $((X + $1)) $((Y + $2)) || e2e_fail "xdotool mousemove failed"
    sleep 0.2
    xdotool click --delay 0 1 || e2e_fail "xdotool click failed"
    sleep 0.1
}

# since MARK: what the panel passed on after the first MARK of it.
since() { passed_on | tail -n +$(($1 + 1)); }
captured() { passed_on | wc -l; }

# frame_of PORT BYTES: when the capture client's port got the first event with these bytes.
frame_of() {
    awk -v port="$1" -v want="$2" '$1 == port { b = $3; for (i = 4; i <= NF; i++) b = b " " $i
        if (b == want) { print $2; exit } }' "$E2E_CAPTURE_FILE"
}

# same_frame PLAYED CAME: the event as played (straight to the capture client's port "decoy") and
# as the panel passed it on (to its port "capture") arrived in the same cycle at the same frame:
# one client stamps both from the same start of the cycle, so their times are equal.
same_frame() {
    local played came
    played=$(frame_of decoy "$1")
    came=$(frame_of capture "$2")
    [[ -n $played && -n $came ]] || e2e_fail "$1 was not played ('$played') or $2 did not come ('$came')"
    [[ $played == "$came" ]] || e2e_fail "$2 came $((came - played)) ns after $1 was played"
    echo "PASS: $1 came through as $2 in the same cycle, at the same frame"
}

# The events the panel passed on, in order.
passed_on() { e2e_capture_messages "$E2E_CAPTURE_FILE" | grep '^capture '; }

E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start_servers
start_sender
# What the sender plays reaches the capture client straight too, at its port "decoy".
e2e_connect tambrel_send:out tambrel_e2e:decoy
e2e_run_start_app --input tambrel_send:out
e2e_wait_caption "Tambrel controller - memory 0" 20
[[ -z $(passed_on) ]] || e2e_fail "start-up sent something: $(passed_on)"

# 1. Through, at the frame it came.
echo "send 100 93 3C 40" >&7 # in one cycle with the next
play send 700 B4 01 7F
play send 31 83 3C 00
[[ $(passed_on | paste -sd'|') == "capture 90 3C 40|capture B0 01 7F|capture 80 3C 00" ]] ||
    e2e_fail "the notes and the controller did not pass through: $(passed_on | paste -sd'|')"
same_frame "93 3C 40" "90 3C 40"
same_frame "B4 01 7F" "B0 01 7F"
same_frame "83 3C 00" "80 3C 00"

# 2. "sResonance": horizontal, widget at (508,224) size 97x17; its menu pops up where the click
# was, "Learn MIDI controller" its first line.
e2e_click 520 232 3
sleep 0.4
e2e_screenshot control-menu
menu_click 560 242
e2e_wait_caption "Tambrel controller - memory 0 - learning a MIDI controller for Filter Resonance (Esc ends)" 20
e2e_screenshot learning
mark=$(captured)
play send 10 B0 4A 00 # learned: the knob stands where the resonance is
e2e_wait_caption "Tambrel controller - memory 0" 20
play send 10 B0 4A 40
play send 10 B0 4A 7F
play send 10 B0 4A 20
[[ $(since "$mark" | paste -sd'|') == "capture B0 0E 40|capture B0 0E 7F|capture B0 0E 20" ]] ||
    e2e_fail "the learned knob did not move the resonance alone: $(since "$mark" | paste -sd'|')"
echo "PASS: the learned CC 74 moves the resonance, and does not pass through"
e2e_wait_caption "Tambrel controller - memory 0*" 20

# 3. Program Change 0: the resonance goes back, then the whole patch of the window's initial panel.
mark=$(captured)
play send 10 C0 00
e2e_wait_caption "Tambrel controller - memory 0" 20
since "$mark" >"$E2E_TMP/recalled.txt"
{
    echo "B0 0E 00"
    e2e_whole_patch 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 \
        0 1 0 0 0 0 0 0 0 0 126 126 127 126 1 0
} | awk '{ print "capture " $0 }' | diff -u - "$E2E_TMP/recalled.txt" || e2e_fail "Program Change 0 did not recall memory 0"
echo "PASS: Program Change 0 recalls memory 0 as its button does"

# 4. A note held when the sender goes.
play send 10 90 40 50
mark=$(captured)
exec 7>&-
_e2e_stop "$SENDER_PID" TERM 50
e2e_wait_caption "Tambrel controller - memory 0 - waiting for input tambrel_send:out" 40
e2e_screenshot waiting
sleep 0.2
[[ $(since "$mark" | paste -sd'|') == "capture 80 40 40" ]] ||
    e2e_fail "the held note did not end when its input went: $(since "$mark" | paste -sd'|')"
echo "PASS: the input's held note ends when the input goes, and the caption waits for it"
e2e_run_finish

# 5. jack_midiseq loops note 64 every 12000 frames (250 ms at 48 kHz), 3000 frames long, into the
# panel and straight to the capture client's "decoy".
e2e_run_start_servers
jack_midiseq tambrel_seq 12000 0 64 3000 </dev/null >"$E2E_RUN_DIR/midiseq.log" 2>&1 &
seq_pid=$!
_e2e_register_pid "$seq_pid"
_e2e_poll 50 "$seq_pid" eval 'e2e_jack_tool jack_lsp | grep -qx tambrel_seq:out' || e2e_fail "jack_midiseq did not start"
e2e_connect tambrel_seq:out tambrel_e2e:decoy
e2e_run_start_app --input tambrel_seq:out
e2e_wait_caption "Tambrel controller - memory 0" 20
sleep 1.5
_e2e_stop "$seq_pid" TERM 50
sleep 0.3
e2e_run_finish
# Every note the panel passed on came in the cycle and at the frame it was played.
awk '$1 == "decoy" { played[$2 " " $3 " " $4]++ } $1 == "capture" { came[$2 " " $3 " " $4]++; n++ }
     END { for (e in came) if (!(e in played)) { print "not as played: " e; bad = 1 }
           if (n < 10) { print "only " n " events came"; bad = 1 }
           exit bad }' "$E2E_CAPTURE_FILE" || e2e_fail "jack_midiseq's notes did not come through at their frames"
grep -q "^capture [0-9]* 80 40" "$E2E_CAPTURE_FILE" || e2e_fail "jack_midiseq's Note Offs did not come through"
echo "PASS: jack_midiseq's looped notes come through, each in its cycle at its frame"
exit 0
