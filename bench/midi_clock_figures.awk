# The figures of the sequencer following the MIDI clock, from a capture's frames ("PORT FRAME BYTES"):
# the clock on "decoy" (Start, then 24 clocks a beat), the panel's notes on "capture". A step on
# every 12th clock from the Start (two steps a beat); for each Note On after the Start: its distance
# from its clock's frame, its period against step_ms, its note's length against note_ms.
# Usage: awk -v rate=48000 -v step_ms=213.333 -v note_ms=150 -f midi_clock_figures.awk FRAMES
function spread(name, values, n, unit,    i, j, t, sorted, beyond) {
    if (n == 0) { printf "  %-34s none\n", name; return }
    for (i = 1; i <= n; i++) sorted[i] = values[i]
    for (i = 2; i <= n; i++) { t = sorted[i]; for (j = i - 1; j >= 1 && sorted[j] > t; j--) sorted[j + 1] = sorted[j]; sorted[j + 1] = t }
    beyond = 0
    for (i = 1; i <= n; i++) if (sorted[i] > 1.0) beyond++
    printf "  %-34s %4d  p50 %7.3f  p99 %7.3f  max %7.3f %s  beyond 1 ms: %d\n", name, n, sorted[int((n + 1) / 2)],
        sorted[int(0.99 * n + 0.999)], sorted[n], unit, beyond
}
function abs(x) { return x < 0 ? -x : x }
$1 == "decoy" && $3 == "FA" { started = 1; clocks = 0; next }
$1 == "decoy" && $3 == "F8" { if (started) tick[clocks++] = $2; next }
$1 == "decoy" && $3 == "FC" { if (started && stop == "") stop = $2; next }
$1 == "decoy" { next }
started && $1 == "capture" && $3 == "90" { on[++ons] = $2; onNote[ons] = $4; next }
started && $1 == "capture" && $3 == "80" { for (k = ons; k >= 1; k--) if (onNote[k] == $4 && !(k in off)) { off[k] = $2; break } }
END {
    if (!started) { print "  jack_midi_clock sent no Start: nothing measured"; exit }
    ms = 1000 / rate
    for (k = 1; k <= ons; k++) {
        # The clock of this step: the step clock at or before the Note On.
        c = -1
        for (j = 0; j < clocks; j += 12) if (tick[j] <= on[k]) c = j
        if (c >= 0) { offsets[++no] = (on[k] - tick[c]) * ms; if (offsets[no] > latest) latest = offsets[no] }
        if (k > 1) periods[++np] = abs((on[k] - on[k - 1]) * ms - step_ms)
        # A note that the Stop ended at its frame is not a length.
        if ((k in off) && off[k] == stop && (off[k] - on[k]) * ms < note_ms) stopped++
        else if (k in off) lengths[++nl] = abs((off[k] - on[k]) * ms - note_ms)
    }
    spread("Note On after its clock's frame", offsets, no, "ms")
    spread("|period - " step_ms "|", periods, np, "ms")
    spread("|note length - " note_ms "|", lengths, nl, "ms")
    if (stopped) printf "  (%d note ended by the Stop at its frame, left out)\n", stopped
}
