#!/usr/bin/env bash
# Writes cmake/hot_functions.txt: the panel's own functions that run while it starts and is played
# the common way, as the program's symbols, in two groups: first those of the start and of what a
# hand does most (a box clicked, a slider, a key, an undo history grown full), then those of the
# rest of the common use (undo and redo, Randomize, a Recall, the tips of a key, a memory button
# and a slider, a MIDI port that comes and goes), which the link places after the first group. The link puts these together at the start of the program's code, so that the
# pages the panel runs lie side by side and the code it seldom runs (the memories window, the
# monitor, the patch files, errors) stays on pages it never touches: the system loads a program's
# pages around each one it runs, so scattered code costs the panel memory for all of it.
#
# Run it after a change that renames or adds much of what the start runs; a name that is gone
# costs nothing but its place. It runs the panel under valgrind's callgrind on a private X display
# and JACK server (a few minutes).
#
# Usage: scripts/hot_functions.sh [BUILD_DIR]    (default build-test; KEEP_PROFILE=1 keeps callgrind's files)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
out=$here/../cmake/hot_functions.txt
command -v valgrind >/dev/null || { echo "hot_functions.sh needs valgrind" >&2; exit 2; }
export E2E_DEADLINE=0 E2E_JACK_PERIOD=1024
source "$here/../tests/e2e/e2e_lib.sh"

profile=$(mktemp -d)
# The rig copies the program it starts: a small starter runs the copy of the panel beside it under
# callgrind, so that the bank and settings stay the run's own.
cat >"$profile/tambrel" <<STARTER
#!/usr/bin/env bash
cp "$build/bin/tambrel" "\$(dirname "\$0")/tambrel.profiled"
exec valgrind --tool=callgrind --callgrind-out-file="$profile/callgrind.%p" --dump-instr=no \\
    "\$(dirname "\$0")/tambrel.profiled" "\$@" 2>"$profile/valgrind.log"
STARTER
chmod +x "$profile/tambrel"
e2e_setup "$profile/tambrel" "$build/bin/tambrel_jack_capture"
trap '_e2e_cleanup; [[ -n ${KEEP_PROFILE:-} ]] || rm -rf "$profile"' EXIT
E2E_BANK_FILE=$(e2e_fresh_panel_bank)
E2E_SETTLE=5 E2E_CLICK_GAP=1 e2e_run_start
press() { xdotool key --delay 0 "$1"; sleep 1; }
# Until the panel has worked through what it was given (its time on the processor stands still).
cpu() { awk '{ print $14 + $15 }' "/proc/$E2E_APP_PID/stat"; }
settle() {
    local last=-1 now
    for _ in $(seq 120); do
        now=$(cpu)
        [[ $now == "$last" ]] && return
        last=$now
        sleep 2
    done
}
panel=$E2E_APP_PID
# The first group: the start, a box, a slider, a key, and a long session's undo history, full,
# its oldest steps going (the box clicked 5,100 times).
for _ in 1 2 3 4; do E2E_CLICK_GAP=1 e2e_click 22 230; done # the "Global" Saw box
E2E_CLICK_GAP=1 e2e_click 25 115                            # a slider's track
E2E_CLICK_GAP=1 e2e_click "$(e2e_key_x 24)" "$E2E_KEY_Y"    # a key
xdotool mousemove --window "$E2E_WIN" 22 230
xdotool click --repeat 5100 --delay 5 1
settle
callgrind_control --dump=common "$panel" >/dev/null 2>&1 || e2e_fail "callgrind_control could not reach the panel"
# The second group.
press ctrl+z
press ctrl+shift+z
E2E_CLICK_GAP=1 e2e_click 584 426                           # "Randomize"
E2E_CLICK_GAP=1 e2e_click 652 44                            # "Recall 0"
# The pointer rests on a key, a memory button and a slider long enough for their tips.
for place in "$(e2e_key_x 24) $E2E_KEY_Y" "652 44" "25 115"; do
    xdotool mousemove --window "$E2E_WIN" $place
    sleep 2
done
# Another program's MIDI port comes and goes: the port watch tells the panel.
timeout 6 jack_midi_dump >/dev/null 2>&1
sleep 4
settle
_e2e_stop "$E2E_APP_PID" TERM 600
E2E_APP_PID=""
e2e_run_finish
# The panel's profile: the first group's part, written at the dump, then the rest, written as it
# ended (a process the panel forks writes a profile of its own).
parts() {
    for f in "$profile/callgrind.$panel".*; do [[ -f $f ]] && echo "${f##*.} $f"; done | sort -n | cut -d ' ' -f 2-
    [[ -f $profile/callgrind.$panel ]] && echo "$profile/callgrind.$panel"
}
first=$(parts | head -n 1)
rest=$(parts | tail -n +2)
[[ -n $first && -n $rest ]] && grep -q '^totals:' $first $rest ||
    e2e_fail "callgrind wrote no whole profile: $(tail -3 "$profile/valgrind.log")"

# The functions callgrind saw run in the program itself, by their symbols (callgrind names them
# demangled; nm gives both spellings in the same order). Callgrind may not name the program's
# object for the code this list placed first ("???"): only names the program has count anyway.
# ran FILE...: the functions callgrind saw run in the program itself, by their demangled names.
ran() {
    awk '/^c?ob=\(/ { id = $1; sub(/^c?ob=/, "", id); if (NF > 1) obj[id] = $2; if ($1 ~ /^ob=/) in_program = obj[id] ~ /(tambrel\.profiled|\?\?\?)$/; next }
         /^c?fn=\(/ { id = $1; sub(/^c?fn=/, "", id); name = $0; sub(/^c?fn=\([0-9]+\) ?/, "", name)
                      if (name != "") fn[id] = name; if ($1 ~ /^fn=/ && in_program) print fn[id] }' "$@" | sort -u
}
# symbols RAN: the program's symbols of the functions in the file RAN. A function that ran may
# share its address with others the compiler found the same (one section for all): every name at
# a hot address goes on the list.
symbols() {
    paste -d '\t' <(nm --defined-only "$build/bin/tambrel") <(nm -C --defined-only "$build/bin/tambrel") |
        awk -F '\t' 'FNR == NR { ran[$0] = 1; next }
            { split($1, m, " "); d = $2; sub(/^[0-9a-f]+ . /, "", d); if (m[2] !~ /^[tTwW]$/) next
              names[m[1]] = names[m[1]] " " m[3]; if (d in ran) hot[m[1]] = 1 }
            END { for (a in hot) { n = split(names[a], list, " "); for (i = 1; i <= n; i++) print list[i] } }' \
            "$1" - | sort -u
}
ran $first >"$profile/ran1.txt"
ran $first $rest >"$profile/ran.txt"
symbols "$profile/ran1.txt" >"$profile/hot1.txt"
symbols "$profile/ran.txt" | comm -23 - "$profile/hot1.txt" >"$profile/hot2.txt"
{
    cat "$profile/hot1.txt"
    echo "# the rest of the common use"
    cat "$profile/hot2.txt"
} >"$profile/hot.txt"
# The start alone runs some 600 of the panel's functions: far fewer means callgrind named them by
# address only (it could not read the program's symbols), and the list would be worse than none.
found=$(grep -vc '^#' "$profile/hot.txt")
((found >= 400)) || e2e_fail "only $found of the functions that ran were found in the program; $out is left as it was"
mv "$profile/hot.txt" "$out"
echo "$found functions in $out"
