#!/usr/bin/env bash
# The keys and the sequencer in the real window.
#
# 1. A right-button press on the lowest key, dragged over other keys and let go
#    above another key, plays the lowest key alone: Note On 48 then Note Off 48.
# 2. "Learn", then the keys of offsets 12, 14, rest, 0, 24, 12, 7, 72: each
#    piano key plays its own note (Note Offset 48), the display ends on "1" and
#    "Idle" is selected again.
# 3. "Run" at the initial speed 5: steps 1, 2, 4, 5, 6, 7, 8 play the notes 60,
#    62, 48, 72, 60, 55, 120 over and over (3 is a rest), a step every 430 ms,
#    each note 150 ms long, on the grid of the run; "Idle" ends it after the
#    step under way.
# Timings are checked within the JACK period, the resolution of the rig (a
# message reaches the capture at the start of a JACK cycle).
#
# Usage: test_sequencer.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_sequencer_setup "$@"
e2e_run_start

# 1. Press on the lowest key, drag across to the key of offset 12, let go there.
xdotool mousemove --window "$E2E_WIN" "$(e2e_key_x 0)" "$E2E_KEY_Y" mousedown 3 || e2e_fail "xdotool mousedown failed"
for o in 2 4 5 7 9 11 12; do
    xdotool mousemove --window "$E2E_WIN" "$(e2e_key_x $o)" "$E2E_KEY_Y"
    sleep 0.05
done
xdotool mouseup 3 || e2e_fail "xdotool mouseup failed"
sleep 0.2

# 2. Learn the example.
e2e_learn_example
e2e_screenshot learned

# 3. Run for about ten steps, then Idle.
e2e_click "${E2E_RUN_BUTTON[@]}"
sleep 4.5
e2e_screenshot running
e2e_click "${E2E_IDLE_BUTTON[@]}"
sleep 1
e2e_run_finish

period_ms=$(awk -v p="${E2E_JACK_PERIOD:-1024}" 'BEGIN { printf "%.3f", p * 1000 / 48000 }')
awk -v tol="$period_ms" "$E2E_AWK_NOTES"'
    $1 == "decoy" { fail("a message reached device 0: " $0) }
    $1 != "capture" { fail("malformed capture line: " $0) }
    { n++; status[n] = $3; note[n] = hexnote($4); vel[n] = $5; t[n] = $2 / 1e6 }
    END {
        if (bad) exit 1
        for (i = 1; i <= n; i++) {
            want = (i % 2) ? "90" : "80"
            if (status[i] != want || vel[i] != "40") fail("message " i " is " status[i] " " note[i] " " vel[i])
            if (!(i % 2) && note[i] != note[i - 1]) fail("Note Off " note[i] " after Note On " note[i - 1])
        }
        # The drag: the lowest key alone.
        if (note[1] != 48) fail("the dragged press played " note[1] ", not 48")
        # The learning: each piano key its own note.
        split("60 62 48 72 60 55 120", keys, " ")
        for (k = 1; k <= 7; k++)
            if (note[1 + 2 * k] != keys[k]) fail("learning key " k " played " note[1 + 2 * k] ", not " keys[k])
        # The run: the cycle of sounding steps, from step 1.
        split("1 2 4 5 6 7 8", steps, " ")
        first = 17; played = (n - first + 1) / 2
        if (played < 7) fail("the run played " played " notes, fewer than one cycle of 7")
        worst_len = 0; worst_period = 0
        for (k = 0; k < played; k++) {
            i = first + 2 * k
            if (note[i] != keys[k % 7 + 1]) fail("run note " k + 1 " is " note[i] ", not " keys[k % 7 + 1])
            len = t[i + 1] - t[i]
            if (len - 150 > worst_len || 150 - len > worst_len) worst_len = len > 150 ? len - 150 : 150 - len
            if (k > 0) {
                s = steps[k % 7 + 1] + 8 * int(k / 7); ps = steps[(k - 1) % 7 + 1] + 8 * int((k - 1) / 7)
                err = (t[i] - t[i - 2]) - 430 * (s - ps)
                if (err < 0) err = -err
                if (err > worst_period) worst_period = err
            }
        }
        # Over the whole run the quantisation of the rig does not add up, and the steps keep to the
        # grid of the run: a step that came late by a tick, or steps that each add the time of
        # their pending events (about a millisecond for the repaint), show here.
        span = s - 1
        span_err = (t[first + 2 * (played - 1)] - t[first]) - 430 * span
        if (span_err < 0) span_err = -span_err
        printf "run: %d notes over %d step periods, off by %.1f ms in all\n", played, span, span_err
        if (span_err > tol + 1) fail("the run as a whole is off by more than the JACK period")
        printf "run: %d notes, worst |note length - 150 ms| %.1f ms, worst |step time error| %.1f ms (JACK period %.1f ms)\n", played, worst_len, worst_period, tol
        if (worst_len > tol + 1) fail("a note length is off by more than the JACK period")
        if (worst_period > tol + 1) fail("a step time is off by more than the JACK period")
        print "PASS: drag, learning and run sent the expected notes in order and on time"
    }' "$E2E_CAPTURE_FILE" || { e2e_capture_messages "$E2E_CAPTURE_FILE"; exit 1; }
exit 0
