#!/usr/bin/env bash
# A burst larger than one JACK cycle's buffer holds.
#
# The panel's JACK output is handed 3001 messages at once, more than the port's buffer takes in
# one cycle at this period (about 500). Every one of them must reach the capture client, in the
# order sent: what does not fit waits for the next cycle, none is dropped.
#
# Usage: test_jack_burst.sh APP_BINARY CAPTURE_BINARY SEND_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

[[ $# -eq 3 ]] || { echo "usage: $0 APP_BINARY CAPTURE_BINARY SEND_BINARY" >&2; exit 2; }
send_bin=$3
[[ -x $send_bin ]] || e2e_fail "send binary '$send_bin' is missing or not executable"
e2e_setup "$1" "$2"

count=3001
e2e_run_start_servers
taken=$("$send_bin" "$E2E_CAPTURE_CLIENT:capture" "$count" 2>"$E2E_RUN_DIR/send.err") ||
    e2e_fail "the output did not open: $(cat "$E2E_RUN_DIR/send.err")"
[[ $taken == "$count" ]] || e2e_fail "the output took $taken of $count messages"
e2e_run_finish

awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "B0 %02X %02X\n", int(i / 128), i % 128 }' |
    e2e_expect_capture || {
    echo "($(e2e_capture_messages "$E2E_CAPTURE_FILE" | wc -l) of $count arrived)"
    exit 1
}
exit 0
