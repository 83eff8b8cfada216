#!/usr/bin/env bash
# The sequencer following the MIDI clock from its input: Debian's jack_midi_clock makes the clock
# from the JACK transport (jackd2's jack_transport as the timebase master at 140.625 BPM) and sends
# it to the panel's input and to the capture's "decoy" port, which records each clock's frame.
#
# 1. "Run" with the clock stopped: nothing plays.
# 2. The transport rolls: Start, then 24 clocks a quarter note; two steps a beat, a step on every
#    12th clock from the first: steps 1, 2, 4, 5, ... play 60, 62, 48, 72, ... (3 is a rest), each
#    Note On at its clock's very frame (the step is planned ahead and the panel's JACK client plays
#    it as it reads the clock; the tempo is not guessed), each note 7200 frames (150 ms) long;
#    before the Start nothing plays.
# 3. Stop: the steps stand; a note that still sounds ends at the Stop's frame.
#
# Usage: test_sequencer_midi_clock.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_sequencer_setup "$@"
_e2e_need jack_transport jack_midi_clock
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
e2e_run_start_servers
e2e_start_transport_master 140.625
jack_midi_clock "$E2E_CAPTURE_CLIENT:decoy" </dev/null >"$E2E_RUN_DIR/midi_clock.log" 2>&1 &
midi_clock_pid=$!
_e2e_register_pid "$midi_clock_pid"
_e2e_clock_port_listed() { e2e_jack_tool jack_lsp | grep -qxF jack_midi_clock:mclk_out; }
# jack_midi_clock registers its port, then the panel's input is connected to it.
_e2e_poll 100 "$midi_clock_pid" _e2e_clock_port_listed || e2e_fail "jack_midi_clock's port did not appear"

e2e_run_start_app --clock midi --input jack_midi_clock:mclk_out

e2e_learn_example
e2e_click "${E2E_RUN_BUTTON[@]}"
sleep 0.5
e2e_transport play
sleep 2.2
e2e_transport stop
sleep 0.8
e2e_click "${E2E_IDLE_BUTTON[@]}"
# The server's own clients leave before it does, so that it stops cleanly.
_e2e_stop "$midi_clock_pid" TERM 50
e2e_stop_transport_master
e2e_run_finish

awk -v rate=48000 -v period="$E2E_JACK_PERIOD" "$E2E_AWK_NOTES"'
    $1 == "decoy" && $3 == "FA" { started = 1; clocks = 0; next }
    $1 == "decoy" && $3 == "F8" { if (started) { tick[clocks] = $2; clocks++ } next }
    $1 == "decoy" && $3 == "FC" { if (started && stop == "") stop = $2; next }
    $1 == "decoy" { next }
    $1 != "capture" { fail("malformed capture line: " $0) }
    { n++; status[n] = $3; note[n] = hexnote($4); f[n] = $2 }
    END {
        if (bad) exit 1
        if (!started) fail("jack_midi_clock sent no Start")
        first = 15 # after the 7 learned notes, on and off
        split("60 62 48 72 60 55 120 60 62 48 72 60 55 120", want, " ")
        split("0 1 3 4 5 6 7 8 9 11 12 13 14 15", step, " ")
        played = (n - first + 1) / 2
        if (played < 7) fail("the clock played " played " notes, fewer than one round of 7")
        # Each step at its clock (every 12th from the first), to the frame. The capture records
        # the clock on "decoy" straight from jack_midi_clock and the notes of the panel on "capture";
        # the panel reads the clock in the same cycle as it came (JACK runs the client of the clock
        # before the panel that it feeds, and the capture after both) and writes the step into that
        # cycle at the frame of the clock: the rig itself adds nothing, so no slack is allowed.
        for (k = 1; k <= played; k++) {
            i = first + 2 * (k - 1)
            if (status[i] != "90" || status[i + 1] != "80" || note[i + 1] != note[i]) fail("message " i " is not a Note On and its Note Off")
            if (note[i] != want[k]) fail("note " k " is " note[i] ", not " want[k])
            c = step[k] * 12
            if (!(c in tick)) fail("no clock " c " for note " k)
            if (f[i] != tick[c]) fail("note " k " came " f[i] - tick[c] " frames after its clock")
            # 150 ms to the frame (the steps are 213 ms apart), or to the Stop that ended it.
            len = f[i + 1] - f[i]
            ended = stop != "" && f[i + 1] == stop && len < 0.150 * rate
            if (len != 0.150 * rate && !ended) fail("note " k " lasted " len " frames, not 150 ms")
        }
        if (stop == "") fail("jack_midi_clock sent no Stop")
        if (f[n - 1] > stop) fail("a note began after the Stop")
        printf "MIDI clock: %d notes, each at its clock s frame, each 7200 frames or to the Stop\n", played
        print "PASS: the steps followed the MIDI clock from the input"
    }' "$E2E_CAPTURE_FRAMES" || { e2e_capture_messages "$E2E_CAPTURE_FILE" | grep -v ' F8' | head -60; tail -5 "$E2E_RUN_DIR/app.log"; exit 1; }
exit 0
