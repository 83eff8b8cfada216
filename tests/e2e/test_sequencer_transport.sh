#!/usr/bin/env bash
# The sequencer following the JACK transport, with jackd2's jack_transport as the timebase master
# at 120 BPM, two steps a beat (a step every 250 ms), the steps of the learning example.
#
# 1. "Run" with the transport stopped: nothing plays.
# 2. The transport rolls from the song's start: steps 1, 2, 4, 5, 6, 7, 8, 1, 2 play 60, 62, 48,
#    72, 60, 55, 120, 60, 62 (3 is a rest), each Note On at its place on the master's grid (about
#    250 ms apart, within 16 frames on a realtime server; the first one too: the start waits until
#    the panel has handed it over), each note 150 ms long.
# 3. The transport stops inside a sounding step: its note ends at once.
# 4. Relocated to beat 3 (step 7 of the sequence, whole steps since the song's start) and rolling
#    again: the steps go on from step 7 in phase with the bars, 55, 120, 60, 62, then the rest of
#    step 3, in which it stops.
# Times are checked at the frames the capture got each message at.
#
# Usage: test_sequencer_transport.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_sequencer_setup "$@"
_e2e_need jack_transport
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
e2e_run_start_servers
e2e_start_transport_master 120
e2e_run_start_app --clock jack

e2e_learn_example
e2e_click "${E2E_RUN_BUTTON[@]}"
sleep 0.6
e2e_screenshot stopped
# 2 and 3: rolls 2.38 s, inside step 10 (the sequence's step 2, 2.25 to 2.40 s), then stops.
e2e_transport play
sleep 2.38
e2e_transport stop
sleep 0.5
e2e_screenshot after-stop
# 4: beat 3 is frame 72000 at 120 BPM.
e2e_transport locate 72000
sleep 0.3
e2e_transport play
sleep 1.1
e2e_transport stop
sleep 0.3
e2e_click "${E2E_IDLE_BUTTON[@]}"
e2e_stop_transport_master
e2e_run_finish

# How far a step may come from its place on the master's grid. On a realtime server the master keeps
# its cycles, and a step comes within a few frames of its place: the master moves its position by
# whole ticks a cycle, and between cycles the panel places a step by the master's tempo. On a server
# at normal priority a loaded machine makes the master miss cycles, and each one it misses puts its
# position a whole cycle behind the frames, where the panel rightly follows it: there only the phase
# is checked (a step out of its place is thousands of frames off), and how close to the frame the
# steps come is for the sequencer benchmark to measure.
off_grid=480
[[ $E2E_JACK_IS_REALTIME == 1 ]] && off_grid=16
awk -v rate=48000 -v off_grid="$off_grid" "$E2E_AWK_NOTES"'
    $1 == "decoy" { fail("a message reached device 0: " $0) }
    $1 != "capture" { fail("malformed capture line: " $0) }
    { n++; status[n] = $3; note[n] = hexnote($4); f[n] = $2 }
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
        if (played != 13) {
            for (k = 1; k <= played; k++) printf " %d", note[first + 2 * (k - 1)]
            print ""
            fail("the transport played " played " notes, not 13")
        }
        for (k = 1; k <= played; k++) {
            i = first + 2 * (k - 1)
            on[k] = f[i]
            if (note[i] != want[k]) fail("note " k " is " note[i] ", not " want[k])
            len = f[i + 1] - f[i]
            if (k == 9) {
                if (len > 0.140 * rate) fail("the note sounding at the stop lasted " len " frames: it did not end at once")
                printf "stop: the sounding note ended %.1f ms after its Note On\n", len * 1000 / rate
            } else if (len != 0.150 * rate) fail("note " k " lasted " len " frames, not 150 ms")
        }
        # The Note Ons of each roll lie on one grid, its first too (the start waits for it): the step
        # of the master, whose own arithmetic makes it a little longer than 250 ms (it counts whole
        # ticks a cycle).
        grid = (on[2] - on[1]) / (step[2] - step[1])
        if (grid < 0.97 * 0.250 * rate || grid > 1.03 * 0.250 * rate) fail("the steps came every " grid " frames, not about 250 ms")
        for (k = 2; k <= played; k++) {
            if (k == 10) continue
            err = on[k] - on[k - 1] - grid * (step[k] - step[k - 1])
            if (err < 0) err = -err
            if (err > off_grid) fail("note " k " is " err " frames off the grid of " grid " frames a step")
            if (err > worst) worst = err
        }
        printf "transport: 13 notes in phase with the bars, on the grid of %d frames a step (%.3f ms) within %d frames (%d allowed)\n", grid, grid * 1000 / rate, worst, off_grid
        print "PASS: the steps followed the JACK transport: rolling, stopped, relocated"
    }' "$E2E_CAPTURE_FRAMES" || { e2e_capture_messages "$E2E_CAPTURE_FILE"; cat "$E2E_RUN_DIR/transport.log" | tail -5; exit 1; }
exit 0
