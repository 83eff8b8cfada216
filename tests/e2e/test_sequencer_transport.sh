#!/usr/bin/env bash
# The sequencer following the JACK transport, with jackd2's jack_transport as the timebase master
# at 120 BPM, two steps a beat (a step every 250 ms), the steps of the learning example.
#
# 1. "Run" with the transport stopped: nothing plays.
# 2. The transport rolls from the song's start: steps 1, 2, 4, 5, 6, 7, 8, 1, 2 play 60, 62, 48,
#    72, 60, 55, 120, 60, 62 (3 is a rest), each Note On on its grid frame (250 ms apart to the
#    frame from the second on), each note 150 ms long.
# 3. The transport stops inside a sounding step: its note ends at once.
# 4. Relocated to beat 3 (step 7 of the sequence, whole steps since the song's start) and rolling
#    again: the steps go on from step 7 in phase with the bars, 55, 120, 60, 62, until it stops.
# Times are checked at the capture's frames.
#
# Usage: test_sequencer_transport.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

key_x() {
    case $1 in
    rest) echo 716 ;;
    *) local o=$1 pc=$(($1 % 12)) w
       local below=(0 1 1 2 2 3 4 4 5 5 6 6)
       w=$((o / 12 * 7 + ${below[$pc]}))
       echo $((23 + 16 * w)) ;;
    esac
}
KEY_Y=394
LEARN=(142 310)
IDLE=(206 310)
RUN=(262 310)

e2e_setup "$@"
_e2e_need jack_transport
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start_servers

# The timebase master, fed its commands through a pipe.
mkfifo "$E2E_RUN_DIR/transport.fifo"
jack_transport <"$E2E_RUN_DIR/transport.fifo" >"$E2E_RUN_DIR/transport.log" 2>&1 &
_e2e_register_pid $!
exec 7>"$E2E_RUN_DIR/transport.fifo"
transport() { echo "$*" >&7; }
transport master
transport tempo 120
transport locate 0

e2e_run_start_app --clock jack

e2e_click "${LEARN[@]}"
for o in 12 14 rest 0 24 12 7 72; do
    e2e_click "$(key_x $o)" $KEY_Y
done
sleep 0.3
e2e_click "${RUN[@]}"
sleep 0.6
e2e_screenshot stopped
# 2 and 3: rolls 2.32 s, inside step 10 (the sequence's step 2, 2.25 to 2.40 s), then stops.
transport play
sleep 2.32
transport stop
sleep 0.5
e2e_screenshot after-stop
# 4: beat 3 is frame 72000 at 120 BPM.
transport locate 72000
sleep 0.3
transport play
sleep 0.8
transport stop
sleep 0.3
e2e_click "${IDLE[@]}"
transport quit
exec 7>&-
e2e_run_finish

awk '
    function fail(msg) { print "FAIL: " msg; bad = 1; exit 1 }
    function hexnote(h) { return index("0123456789ABCDEF", substr(h, 1, 1)) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 17 }
    function abs(x) { return x < 0 ? -x : x }
    $1 == "decoy" { fail("a message reached device 0: " $0) }
    $1 != "capture" { fail("malformed capture line: " $0) }
    { n++; status[n] = $3; note[n] = hexnote($4); t[n] = $2 / 1e6 }
    END {
        if (bad) exit 1
        # The learning played each piano key: 7 notes, on and off.
        first = 15
        for (i = first; i <= n; i++) {
            kind = ((i - first) % 2) ? "80" : "90"
            if (status[i] != kind) fail("message " i " is " status[i] " " note[i] ", not a " kind)
            if (kind == "80" && note[i] != note[i - 1]) fail("Note Off " note[i] " after Note On " note[i - 1])
        }
        # The notes of the two rolls, and their steps since the song start.
        split("60 62 48 72 60 55 120 60 62 55 120 60 62", want, " ")
        split("0 1 3 4 5 6 7 8 9 6 7 8 9", step, " ")
        played = (n - first + 1) / 2
        if (played != 13) fail("the transport played " played " notes, not 13")
        for (k = 1; k <= played; k++) {
            i = first + 2 * (k - 1)
            on[k] = t[i]
            if (note[i] != want[k]) fail("note " k " is " note[i] ", not " want[k])
            len = t[i + 1] - t[i]
            if (k == 9 || k == 13) {
                if (len > 140) fail("the note sounding at a stop lasted " len " ms: it did not end at once")
                printf "stop: the sounding note ended %.1f ms after its Note On\n", len
            } else if (abs(len - 150) > 0.1) fail("note " k " lasted " len " ms, not 150")
        }
        # From the second step of each roll on, the Note Ons lie on one grid: the step of the master,
        # whose own arithmetic makes it a little longer than 250 ms (it counts whole ticks a cycle).
        for (k = 3; k <= played; k++) {
            if (k == 10 || k == 11) continue
            gaps++
            gap[gaps] = (on[k] - on[k - 1]) / (step[k] - step[k - 1])
        }
        for (a = 2; a <= gaps; a++)
            for (b = a; b > 1 && gap[b - 1] > gap[b]; b--) { x = gap[b]; gap[b] = gap[b - 1]; gap[b - 1] = x }
        grid = gap[int((gaps + 1) / 2)]
        if (abs(grid - 250) > 250 * 0.03) fail("the steps came every " grid " ms, not about 250")
        for (k = 3; k <= played; k++) {
            if (k == 10 || k == 11) continue
            err = on[k] - on[k - 1] - grid * (step[k] - step[k - 1])
            if (abs(err) > 0.05) fail("note " k " is " err " ms off the grid")
            if (abs(err) > worst) worst = abs(err)
        }
        printf "transport: 13 notes in phase with the bars, a step every %.3f ms, worst step time error %.3f ms\n", grid, worst
        print "PASS: the steps followed the JACK transport: rolling, stopped, relocated"
    }' "$E2E_CAPTURE_FILE" || { e2e_capture_messages "$E2E_CAPTURE_FILE"; cat "$E2E_RUN_DIR/transport.log" | tail -5; exit 1; }
exit 0
