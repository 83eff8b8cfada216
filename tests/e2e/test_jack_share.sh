#!/usr/bin/env bash
# The port watch lists JACK's ports through the panel's output client while the output has one,
# through a client of its own while it has none, and the output's close never frees its client
# under a list of the watch's: the share tool checks both (see jack_share.cpp), against the
# capture client's port, over 50 opens and closes of the output.
#
# Usage: test_jack_share.sh APP_BINARY CAPTURE_BINARY SHARE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

[[ $# -eq 3 ]] || { echo "usage: $0 APP_BINARY CAPTURE_BINARY SHARE_BINARY" >&2; exit 2; }
share_bin=$3
[[ -x $share_bin ]] || e2e_fail "share binary '$share_bin' is missing or not executable"
e2e_setup "$1" "$2"

e2e_run_start_servers
"$share_bin" "$E2E_CAPTURE_CLIENT:capture" 50 2>"$E2E_RUN_DIR/share.err" ||
    e2e_fail "the watch's list and the output's client (status $?):"$'\n'"$(cat "$E2E_RUN_DIR/share.err")"
e2e_run_finish
echo "PASS: the watch lists through the output's client, falls back to its own, and no close frees a client under a list"
exit 0
