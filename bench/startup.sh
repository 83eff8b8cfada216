#!/usr/bin/env bash
# Runs the start-up benchmark on a private X display with a private JACK server (dummy driver)
# whose capture client offers MIDI devices 0 and 1, as a musician's machine would.
#
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]    (default build-test, 7 runs)
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build-test}" && pwd)
runs=${2:-7}
# A benchmark runs for minutes: the rig's watch for a stuck scenario stays out of it.
export E2E_DEADLINE=${E2E_DEADLINE:-0}
source "$here/../tests/e2e/e2e_lib.sh"
e2e_setup "$build/bin/tambrel" "$build/bin/tambrel_jack_capture"
E2E_RUN=1
E2E_RUN_DIR=$E2E_TMP/run1
mkdir "$E2E_RUN_DIR"
E2E_JACK_PERIOD=${E2E_JACK_PERIOD:-128} _e2e_start_jackd
_e2e_start_capture
"$build/bin/tambrel_startup_bench" "$runs" "$build/bin/tambrel" "$build/bin/tambrel_bare_window"
