#!/usr/bin/env bash
# Where the panel's memory goes beside the floor with text (bench/bare_window.cpp --text): the
# resident memory of each mapping (the program, each shared library, the heap, the other anonymous
# memory) in both, at start, on a private X display with a private JACK server (dummy driver), and
# the difference, largest first. Shared memory (JACK's) is left out, as history_memory.sh leaves it
# out. It prints figures and asserts nothing.
#
# Usage: bench/memory_map.sh [BUILD_DIR]    (default build-test)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "${1:-build-test}" && pwd)
export E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"

# _mappings PID: "KiB name" for each mapping name, the program itself named "(program)".
_mappings() {
    awk -v exe="$(readlink -f "/proc/$1/exe")" '
        /^[0-9a-f]+-[0-9a-f]+ / { name = NF >= 6 ? $6 : "[anon]"; if (name == exe) name = "(program)"; next }
        /^Rss:/ { if (name !~ /^\/(dev\/shm|memfd:)/) rss[name] += $2 }
        END { for (n in rss) print rss[n], n }' "/proc/$1/smaps"
}

E2E_BANK_FILE=$(e2e_fresh_panel_bank)
e2e_run_start
sleep 2
_mappings "$E2E_APP_PID" >"$E2E_TMP/panel.map"
e2e_run_finish

source "$here/floor_lib.sh"
bench_floor_run
bench_floor_measure _mappings "$build/bin/tambrel_bare_window" --text >"$E2E_TMP/floor.map"
bench_floor_done

awk 'FNR == NR { floor[$2] = $1; next } { panel[$2] = $1 }
    END {
        for (n in floor) if (!(n in panel)) panel[n] = 0
        for (n in panel) {
            d = panel[n] - floor[n]; tp += panel[n]; tf += floor[n]
            if (d >= 16 || d <= -16) printf "%8d %8d %8d  %s\n", d, panel[n], floor[n], n
        }
        printf "%8d %8d %8d  %s\n", tp - tf, tp, tf, "(all, KiB)"
    }' "$E2E_TMP/floor.map" "$E2E_TMP/panel.map" | sort -k1,1nr | { echo "    more    panel    floor  (resident KiB; the floor shows a line of text)"; cat; }
exit 0
