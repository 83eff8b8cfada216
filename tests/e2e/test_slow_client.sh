#!/usr/bin/env bash
# A synthesizer client that registers its MIDI input and activates seconds later (it loads its
# sounds first): its port is listed, but JACK refuses connections to it until then.
#
# 1. The panel starts with --output tambrel_slow:capture, which does not exist yet: it waits for it.
#    tambrel_slow registers its ports and activates 4 s later. Meanwhile the port is listed and
#    the caption still says "waiting for tambrel_slow:capture"; once the client is active the
#    panel connects by itself (no Rescan), the caption reads "Tambrel controller - memory 0",
#    and the client gets the whole patch (32 messages).
# 2. The lowest key is held (Note On 48) and the client ends; once the caption says the panel
#    waits, the key is let go (its Note Off has nowhere to go). The client starts again as
#    slowly: once active it gets the Note Off the panel owes, then the whole patch.
#
# The bank's slot 0 is the window's initial panel, so start-up sends nothing (and nowhere).
#
# Usage: test_slow_client.sh APP_BINARY CAPTURE_BINARY

source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_setup "$@"
_e2e_need grep sed

slow=tambrel_slow
waiting="Tambrel controller - memory 0 - waiting for $slow:capture"
E2E_BANK_FILE=$(e2e_fresh_panel_bank)

# start_slow FILE: the slow client, listed and not active yet; waits until it is active and the
# caption has gone back to normal by itself, and tells how long that took.
start_slow() {
    e2e_start_capture_client "$slow" "$1" 4000
    slow_pid=$E2E_LAST_CAPTURE_PID
    sleep 2
    _e2e_port_listed "$slow:capture" || e2e_fail "the slow client's port is not listed"
    e2e_capture_client_ready "$E2E_LAST_CAPTURE_OUT" && e2e_fail "the slow client is active too soon for this test"
    _e2e_caption_is "$waiting" || e2e_fail "while the port is listed but inactive the caption is '$(e2e_window_name)'"
    [[ ! -s $1 ]] || e2e_fail "the inactive client received:"$'\n'"$(cat "$1")"
    e2e_screenshot "listed-inactive-$2"
    _e2e_poll 100 "$slow_pid" e2e_capture_client_ready "$E2E_LAST_CAPTURE_OUT" || e2e_fail "the slow client did not activate"
    local start
    start=$(date +%s%N)
    e2e_wait_caption "Tambrel controller - memory 0" 100
    echo "PASS: connected by itself $((($(date +%s%N) - start) / 1000000)) ms after the client became active"
    sleep 0.5
    e2e_screenshot "connected-$2"
}

e2e_run_start_servers
device1=$E2E_CAPTURE_FILE
e2e_run_start_app --output "$slow:capture"
e2e_wait_caption "$waiting" 20

# 1. The first start of the slow client.
first=$E2E_RUN_DIR/slow-first.txt
start_slow "$first" 1
e2e_capture_messages "$first" >"$E2E_TMP/patch.txt"
[[ $(wc -l <"$E2E_TMP/patch.txt") -eq 32 ]] ||
    e2e_fail "the slow client did not get the whole patch alone:"$'\n'"$(cat "$first")"
sed -n 25p "$E2E_TMP/patch.txt" | grep -qx "capture B0 0E 00" ||
    e2e_fail "unexpected whole patch: $(cat "$E2E_TMP/patch.txt")"
echo "PASS: the client that activated late got the whole patch"

# 2. The client ends under a held key and comes back as slowly.
xdotool mousemove --window "$E2E_WIN" 23 394 mousedown 1 || e2e_fail "xdotool mousedown failed"
sleep 0.5
e2e_capture_messages "$first" | tail -n 1 | grep -qx "capture 90 30 40" || e2e_fail "the key did not send its Note On"
e2e_stop_capture_client "$slow_pid"
e2e_wait_caption "$waiting" 40
xdotool mouseup 1 || e2e_fail "xdotool mouseup failed"
second=$E2E_RUN_DIR/slow-second.txt
start_slow "$second" 2
e2e_run_finish

[[ ! -s $device1 ]] || e2e_fail "device 1 received messages:"$'\n'"$(head "$device1")"
{
    echo "80 30 40"
    sed 's/^capture //' "$E2E_TMP/patch.txt"
} | e2e_expect_capture "$second" || exit 1
echo "PASS: back as slowly, the client got the owed Note Off, then the whole patch"
exit 0
