#!/usr/bin/env bash
# The MIDI input as a musician meets it: the real panel in a window on a virtual X display, its
# input fed by JACK clients of ours on a private JACK server (dummy driver, 128 frames a cycle at
# 48 kHz), its output recorded by the capture client of the end-to-end tests. Prints:
#   1. the delay that passing through adds, in frames: every note played straight to the capture
#      client's "decoy" port and through the panel to its "capture" port is stamped by that one
#      client, so equal times mean the same cycle and the same frame;
#   2. the panel's CPU while idle with its input open, and under a stream of 1,000 messages a second
#      passing through, and 1,000 a second on a learned knob;
#   3. a flood of 10,000 Control Changes a second (14-bit pairs of a knob learned for the Cutoff)
#      for SECONDS: the CPU, how late the synthesizer gets each newest value, whether a value ever
#      went back, whether every note played meanwhile by a second client came through, and how
#      long a click on the window waits for its message.
# It asserts nothing and is not part of the tests.
#
# Usage: bench/input_bench.sh [BUILD_DIR [SECONDS]]   (defaults: build-test, 10)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${1:-build-test}
seconds=${2:-10}
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"
sender_bin=$(readlink -f -- "$build/bin/tambrel_jack_player")
[[ -x $sender_bin ]] || e2e_fail "no $build/bin/tambrel_jack_player"
ticks=$(getconf CLK_TCK)
frame_ns=$((1000000000 / 48000))

# The input and two learned knobs, as the menu would have left them: CC 1 (with CC 33, a 14-bit
# pair) for the Cutoff, CC 74 for the Resonance; controllers jump, so no pickup waits.
mkdir -p "$XDG_CONFIG_HOME/Tambrel"
cat >"$XDG_CONFIG_HOME/Tambrel/Tambrel controller.ini" <<'INI'
[input]
port=tambrel_send:out
bindings=sCutoff=CC 1, sResonance=CC 74
controllersJump=true
INI

# start_sender NAME FD: a sender client fed from a pipe open on file descriptor FD.
start_sender() {
    local name=$1 fd=$2
    mkfifo "$E2E_RUN_DIR/$name.commands"
    "$sender_bin" "$name" "$E2E_RUN_DIR/$name.log" <"$E2E_RUN_DIR/$name.commands" >"$E2E_RUN_DIR/$name.out" \
        2>"$E2E_RUN_DIR/$name.err" &
    _e2e_register_pid "$!"
    eval "SENDER_PID_$name=$!"
    eval "exec $fd>\"$E2E_RUN_DIR/$name.commands\""
    _e2e_poll 100 "$!" grep -qx ready "$E2E_RUN_DIR/$name.out" || e2e_fail "the sender $name did not start"
}
# synced NAME FD: waits until the sender has played everything asked of it (every sync it was
# sent has come back).
declare -A SYNCS=()
sync_mark() {
    SYNCS[$1]=$((${SYNCS[$1]:-0} + 1))
    echo sync >&"$2"
}
synced() {
    sync_mark "$1" "$2"
    while (($(grep -c synced "$E2E_RUN_DIR/$1.out") < SYNCS[$1])); do sleep 0.05; done
}
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
cpu_percent() { awk -v c="$1" -v t="$ticks" -v d="$2" 'BEGIN { printf "%5.1f %%", 100 * c / t / d }'; }

e2e_run_start_servers
start_sender tambrel_send 7
jack_connect tambrel_send:out tambrel_e2e:decoy || e2e_fail "cannot connect the sender to the decoy port"
e2e_run_start_app
e2e_wait_caption "Tambrel controller - memory 0" 20
capture=$E2E_CAPTURE_FILE

# 1. 200 notes at offsets all over the cycle, each Note On and Note Off in a cycle of its own.
for ((i = 0; i < 200; i++)); do
    printf 'send %d 90 %02X 40\nsend %d 80 %02X 00\n' $(((i * 37) % 128)) $((36 + i % 48)) \
        $(((i * 53 + 11) % 128)) $((36 + i % 48)) >&7
    sync_mark tambrel_send 7
done
synced tambrel_send 7
sleep 0.3
awk -v f="$frame_ns" '
    $3 == "90" || $3 == "80" { key = $3 " " $4 " " $5 " " (++seen[$1 " " $3 " " $4 " " $5]) }
    $1 == "decoy" && ($3 == "90" || $3 == "80") { played[key] = $2 }
    $1 == "capture" && ($3 == "90" || $3 == "80") { came[key] = $2 }
    END {
        for (k in played) { n++; if (!(k in came)) { lost++; continue }
            d = int((came[k] - played[k]) / f + (came[k] >= played[k] ? 0.5 : -0.5)); h[d]++ }
        printf "1. Thru delay (JACK, %d frames a cycle): %d notes played, %d lost;", ENVIRON["E2E_JACK_PERIOD"], n, lost
        for (d in h) printf " %d of them %d frames late;", h[d], d
        printf "\n"
    }' "$capture"

# 2. CPU: idle with the input open, then 1,000 messages a second through, and on a learned knob.
measure_stream() {
    local label=$1 c0 c1 t0 t1
    shift
    c0=$(cpu_ticks "$E2E_APP_PID")
    t0=$(date +%s%N)
    if (($# > 0)); then
        echo "$*" >&7
        synced tambrel_send 7
    else
        sleep "$seconds"
    fi
    c1=$(cpu_ticks "$E2E_APP_PID")
    t1=$(date +%s%N)
    local took=$(((t1 - t0) / 1000000))
    printf '2. CPU %-44s %s of one core (%d ticks in %d ms)\n' "$label" \
        "$(cpu_percent $((c1 - c0)) "$(awk -v t=$took 'BEGIN { print t / 1000 }')")" $((c1 - c0)) $took
}
measure_stream "idle, input open:"
before=$(grep -c '^capture .* B0 07' "$capture")
measure_stream "1,000 messages/s passing through (CC 7):" stream 1000 "$seconds" B0 07
echo "   of $((1000 * seconds)) passed through, $(($(grep -c '^capture .* B0 07' "$capture") - before)) reached the output"
measure_stream "1,000 messages/s on a learned knob (CC 74):" stream 1000 "$seconds" B0 4A

# 3. The flood, with a second client playing notes into the input meanwhile and a click on the
# Output Volume slider (which sends its value) now and then.
start_sender tambrel_notes 8
jack_connect tambrel_notes:out "Tambrel controller:in" || e2e_fail "cannot connect the note sender"
mark=$(wc -l <"$capture")
c0=$(cpu_ticks "$E2E_APP_PID")
echo "pairs 5000 $seconds 1" >&7
xdotool mousemove --window "$E2E_WIN" 60 176 || e2e_fail "xdotool mousemove failed"
notes=0
for ((i = 0; i < seconds * 10; i++)); do
    printf 'send 0 9F %02X 40\n' $((40 + i % 40)) >&8
    sleep 0.05
    printf 'send 0 8F %02X 00\n' $((40 + i % 40)) >&8
    sleep 0.05
    notes=$((notes + 1))
    if ((i % 10 == 5)); then
        # The click, and a marker note of the second client played as the click is made.
        xdotool click --delay 0 1
        printf 'send 0 9F 01 01\nsend 1 8F 01 00\n' >&8
    fi
done
synced tambrel_send 7
synced tambrel_notes 8
c1=$(cpu_ticks "$E2E_APP_PID")
sleep 0.3
e2e_run_finish
echo "3. Flood of 10,000 Control Changes a second for $seconds s: CPU $(cpu_percent $((c1 - c0)) "$seconds") of one core"
# Staleness: each Cutoff the output got, against when the sender played that value's fine half.
tail -n +$((mark + 1)) "$capture" >"$E2E_TMP/flood.txt"
hex='function hex(s) { return (index("0123456789ABCDEF", substr(s, 1, 1)) - 1) * 16 + index("0123456789ABCDEF", substr(s, 2, 1)) - 1 }'
awk -v sent="$E2E_RUN_DIR/tambrel_send.log" -v report="$E2E_TMP/flood-report.txt" "$hex"'
    BEGIN { while ((getline line < sent) > 0) { split(line, f, " ")
                if (f[3] == "B0" && f[4] == "01") coarse = hex(f[5])
                if (f[3] == "B0" && f[4] == "21") { v = coarse * 128 + hex(f[5]); at[v] = at[v] " " f[2]; last = f[2]; lastv = v } } }
    $1 == "capture" && $3 == "E0" {
        v = hex($4) + 128 * hex($5); t = $2; best = -1
        n2 = split(at[v], times, " "); for (i = 1; i <= n2; i++) if (times[i] + 0 <= t + 0 && times[i] + 0 > best) best = times[i] + 0
        if (best < 0) { unknown++; next }
        n++; print (t - best) / 1e6
        if (n > 1 && ((v - prev + 16384) % 16384) > 8192) back++
        prev = v; lastgot = v; lastt = t
    }
    END { printf "%d %d %d %d %s %.2f\n", n, back, unknown, lastv, (lastgot == lastv ? "reached" : "did NOT reach"), (lastt - last) / 1e6 > report }' \
    "$E2E_TMP/flood.txt" | sort -n >"$E2E_TMP/lates.txt"
read -r sent_on went_back unknown last_value reached last_late <"$E2E_TMP/flood-report.txt"
awk -v n="$sent_on" 'NR == int(n / 2) + 1 { m = $1 } NR == int(n * 0.99) + 1 { p = $1 } { w = $1 }
    END { printf "   %d Cutoff values sent on, each the newest: %.2f ms late at the median, %.2f ms at 99 %%, %.2f ms at worst\n", n, m, p, w }' \
    "$E2E_TMP/lates.txt"
echo "   values that went back: $went_back; not played: $unknown; the last one played ($last_value) $reached the output, $last_late ms after it was played"
played=$(grep -c ' 9F [2-4][0-9A-F] 40$' "$E2E_RUN_DIR/tambrel_notes.log")
came=$(grep -c '^capture [0-9]* 90 [2-4][0-9A-F] 40$' "$E2E_TMP/flood.txt")
echo "   notes played meanwhile: $played Note Ons, $came of them came through"
# Each click's message against the marker note played right after it.
awk -v notes="$E2E_RUN_DIR/tambrel_notes.log" '
    BEGIN { while ((getline line < notes) > 0) { split(line, f, " "); if (f[3] == "9F" && f[4] == "01") marks[++m] = f[2] } }
    $1 == "capture" && $3 == "B0" && $4 == "29" { clicks[++c] = $2 }
    END { printf "   clicks on the window during the flood: %d, their messages out", c
          for (i = 1; i <= c && i <= m; i++) printf " %.1f", (clicks[i] - marks[i]) / 1e6
          printf " ms after the click (less than 0: before the marker played)\n" }' "$E2E_TMP/flood.txt"
exit 0
