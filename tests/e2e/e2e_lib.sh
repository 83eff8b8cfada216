# Shared helpers for the Tambrel controller end-to-end tests.
#
# A scenario script sources this file and then does:
#
#   e2e_setup "$APP" "$CAPTURE"   # checks tools, temp dir, cleanup trap, Xvfb
#   e2e_run_start                 # fresh jackd + capture client + app window
#   e2e_click X Y                 # real pointer input, window-relative pixels
#   e2e_run_finish                # stop app, capture, jackd; $E2E_CAPTURE_FILE
#   e2e_expect_capture <<'EOF'    # compare what reached port "capture"
#   B0 17 77
#   EOF
#
# e2e_run_start / e2e_run_finish may be repeated in one script; every run gets
# its own JACK server, its own copy of the app in a clean folder and its own
# capture file, while the X server is shared.
#
# Exit codes: 0 pass, 1 fail, 77 skipped (the environment cannot run it).
#
# Tunables (environment):
#   E2E_BANK_FILE       a bank file (and its .names beside it) the app starts with
#   E2E_SCREENSHOT_DIR  if set, e2e_screenshot (and failures) save PNGs there
#   E2E_KEEP_TMP=1      keep the temp folder (logs, captures) after the run
#   E2E_SETTLE          seconds to wait after the window appears (default 0.5)
#   E2E_CLICK_GAP       seconds to wait after each click (default 0.1)
#   E2E_DISPLAY_FIRST   first X display number to try (default 90)
#   E2E_JACK_REALTIME   0: the JACK server at normal priority (default: realtime where allowed)
#   E2E_JACK_PERIOD     frames per JACK cycle (default 1024)
#   E2E_DEADLINE        seconds after which a scenario counts as stuck and is ended (default 100;
#                       0: never, for the benchmarks, which run for minutes)

set -u -o pipefail

E2E_WINDOW_TITLE=${E2E_WINDOW_TITLE:-"Tambrel controller"}
E2E_CAPTURE_CLIENT=tambrel_e2e
E2E_TEST_NAME=$(basename "${0%.sh}")

E2E_TMP=""
E2E_XVFB_PID=""
E2E_JACKD_PID=""
E2E_CAPTURE_PID=""
E2E_APP_PID=""
E2E_REAPER_PID=""
E2E_WIN=""
E2E_RUN=0
E2E_RUN_DIR=""
E2E_CAPTURE_FILE=""
E2E_CAPTURE_FRAMES=""
E2E_EXTRA_CAPTURE_PIDS=()
E2E_LAST_CAPTURE_PID=""

e2e_log() { echo "e2e: $*" >&2; }

e2e_skip() {
    echo "SKIP: $*"
    exit 77
}

e2e_fail() {
    echo "FAIL: $*"
    e2e_screenshot failure
    exit 1
}

# True while PID exists and is not a zombie.
_e2e_alive() {
    local pid=$1 stat
    [[ -n $pid && -r /proc/$pid/stat ]] || return 1
    read -r stat </proc/"$pid"/stat 2>/dev/null || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

# _e2e_stop PID SIGNAL TIMEOUT_TENTHS: signal PID, wait for it to go, use
# SIGKILL when it does not, reap it. Sets _e2e_status to its exit status.
_e2e_stop() {
    local pid=$1 sig=$2 tenths=$3 i
    _e2e_status=0
    [[ -n $pid ]] || return 0
    kill -"$sig" "$pid" 2>/dev/null
    for ((i = 0; i < tenths; i++)); do
        _e2e_alive "$pid" || break
        sleep 0.1
    done
    if _e2e_alive "$pid"; then
        e2e_log "pid $pid ignored SIG$sig, killing it"
        kill -KILL "$pid" 2>/dev/null
    fi
    wait "$pid" 2>/dev/null
    _e2e_status=$?
}

# Polls COMMAND... every 50 ms for up to TENTHS/10 seconds while WATCH_PID
# (may be empty) stays alive. Returns 0 once the command succeeds, 1 on
# timeout, 2 when the watched process died.
_e2e_poll() {
    local tenths=$1 watch=$2 i
    shift 2
    for ((i = 0; i < tenths * 2; i++)); do
        "$@" && return 0
        if [[ -n $watch ]] && ! _e2e_alive "$watch"; then
            "$@" && return 0
            return 2
        fi
        sleep 0.05
    done
    return 1
}

_e2e_tail() {
    local f
    for f in "$@"; do
        [[ -s $f ]] || continue
        echo "----- ${f#"$E2E_TMP"/} (last lines) -----"
        tail -n 20 "$f"
    done
}

_e2e_register_pid() { echo "$1" >>"$E2E_TMP/pids"; }

# Watches the test shell: if it is killed outright (no traps run), kills
# whatever it started and removes the temp folder. A scenario still running
# after E2E_DEADLINE seconds (default 100, below the test's timeout of 120) is
# stuck: the watch says what the shell waits on and ends it, first the shell
# and then what it waits on (a command the shell waits on holds back its
# traps), so that the scenario fails with its logs rather than being killed
# outright by the test's timeout.
_e2e_start_reaper() {
    local parent=$$ tmp=$E2E_TMP deadline=${E2E_DEADLINE:-100}
    (
        trap 'exit 0' TERM
        halves=0
        while kill -0 "$parent" 2>/dev/null; do
            sleep 0.5
            halves=$((halves + 1))
            if ((deadline == 0)); then
                continue
            elif ((halves == deadline * 2)); then
                echo "e2e: still running after $deadline s; the scenario waits on:" >&9
                ps -o pid=,etime=,args= --ppid "$parent" >&9 2>&1
                kill -TERM "$parent" 2>/dev/null
            elif ((halves == deadline * 2 + 4)); then
                # What the shell started and did not register as a server or client of the run.
                for pid in $(ps -o pid= --ppid "$parent" 2>/dev/null); do
                    [[ $pid == "$BASHPID" ]] || grep -qx "$pid" "$tmp/pids" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
                done
            fi
        done
        if [[ -f $tmp/pids ]]; then
            # One at a time, newest first, as _e2e_cleanup does: the capture
            # client must leave before jackd, or both hang until killed and
            # jackd leaves its shared memory behind.
            tac "$tmp/pids" | while read -r pid; do _e2e_stop "$pid" TERM 50; done
        fi
        rm -rf "$tmp"
    ) 9>&2 </dev/null >/dev/null 2>&1 &
    E2E_REAPER_PID=$!
}

# Removes the semaphores and sockets that a JACK server of an earlier run
# leaves in /dev/shm when it is killed outright (its name holds the pid of
# the test shell that started it).
_e2e_remove_stale_jack_files() {
    local f pid
    for f in /dev/shm/jack_sem.*_tambrel-e2e-* /dev/shm/jack_tambrel-e2e-*; do
        [[ -e $f ]] || continue
        pid=${f#*tambrel-e2e-}
        pid=${pid%%-*}
        [[ $pid =~ ^[0-9]+$ ]] || continue
        kill -0 "$pid" 2>/dev/null || rm -f -- "$f"
    done
    # The servers' registry has room for eight, and a server killed outright keeps its place there
    # for good (only a server of the same name takes a place back), so after a few such kills no
    # server starts. While no JACK server runs at all, every place in it is stale.
    if command -v pgrep >/dev/null && ! pgrep -x jackd >/dev/null; then
        rm -f /dev/shm/jack-shm-registry
    fi
}

# Removes the temp folders of earlier runs whose shell was killed outright.
_e2e_remove_stale_tmp() {
    local d pid
    for d in "${TMPDIR:-/tmp}"/tambrel-e2e.*.*; do
        [[ -d $d ]] || continue
        pid=${d##*/tambrel-e2e.}
        pid=${pid%%.*}
        [[ $pid =~ ^[0-9]+$ && ! -e $d/.kept ]] || continue
        kill -0 "$pid" 2>/dev/null || rm -rf -- "$d"
    done
}

_e2e_cleanup() {
    local rc=$?
    trap - EXIT INT TERM HUP
    if [[ $rc -ne 0 && $rc -ne 77 && -n $E2E_TMP ]]; then
        _e2e_tail "$E2E_TMP"/run*/app.log "$E2E_TMP"/run*/capture.err \
            "$E2E_TMP"/run*/jackd.log "$E2E_TMP"/xvfb*.log "$E2E_TMP"/jack_tools.err
    fi
    _e2e_stop "$E2E_APP_PID" TERM 50
    _e2e_stop_extra_captures
    _e2e_stop "$E2E_CAPTURE_PID" TERM 50
    _e2e_stop "$E2E_JACKD_PID" TERM 100
    _e2e_stop "$E2E_XVFB_PID" TERM 50
    _e2e_stop "$E2E_REAPER_PID" TERM 20
    if [[ -n $E2E_TMP && -d $E2E_TMP ]]; then
        if [[ ${E2E_KEEP_TMP:-0} == 1 ]]; then
            touch "$E2E_TMP/.kept"
            echo "e2e: kept $E2E_TMP" >&2
        else
            rm -rf "$E2E_TMP"
        fi
    fi
    exit "$rc"
}

_e2e_need() {
    local c
    for c in "$@"; do
        command -v "$c" >/dev/null 2>&1 || e2e_skip "required command '$c' is not installed"
    done
}

# e2e_setup APP CAPTURE
e2e_setup() {
    [[ $# -eq 2 ]] || { echo "usage: $0 APP_BINARY CAPTURE_BINARY" >&2; exit 2; }
    [[ -f $1 && -x $1 ]] || e2e_fail "app binary '$1' is missing or not executable"
    [[ -f $2 && -x $2 ]] || e2e_fail "capture binary '$2' is missing or not executable"
    E2E_APP_BIN=$(readlink -f -- "$1")
    E2E_CAPTURE_BIN=$(readlink -f -- "$2")
    _e2e_need jackd jack_lsp jack_connect timeout Xvfb xdotool awk diff tac

    _e2e_remove_stale_tmp
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tambrel-e2e.$$.XXXXXX") || e2e_fail "cannot create a temp folder"
    trap _e2e_cleanup EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    trap 'exit 129' HUP
    _e2e_start_reaper
    _e2e_remove_stale_jack_files

    # Keep Qt and JACK clients from reaching anything outside this test.
    export JACK_NO_START_SERVER=1
    mkdir -m 700 "$E2E_TMP/runtime" "$E2E_TMP/config" "$E2E_TMP/cache" "$E2E_TMP/data"
    export XDG_RUNTIME_DIR=$E2E_TMP/runtime
    export XDG_CONFIG_HOME=$E2E_TMP/config
    export XDG_CACHE_HOME=$E2E_TMP/cache
    export XDG_DATA_HOME=$E2E_TMP/data
    # A sanitizer build reports leaks at a normal exit; the toolkit's own are known and not ours.
    export LSAN_OPTIONS=suppressions=$(dirname "$(readlink -f -- "${BASH_SOURCE[0]}")")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}

    _e2e_start_xvfb
}

_e2e_display_up() {
    if command -v xdpyinfo >/dev/null 2>&1; then
        DISPLAY=$1 xdpyinfo >/dev/null 2>&1
    else
        DISPLAY=$1 xdotool getdisplaygeometry >/dev/null 2>&1
    fi
}

# The display is ours once it answers and its lock file names our server.
_e2e_display_ours() {
    local n=$1 pid=$2 lockpid
    _e2e_display_up ":$n" || return 1
    read -r lockpid <"/tmp/.X$n-lock" 2>/dev/null || return 1
    [[ $lockpid == "$pid" ]]
}

_e2e_start_xvfb() {
    local first=${E2E_DISPLAY_FIRST:-90} n pid lockpid log
    for ((n = first; n < first + 20; n++)); do
        if [[ -e /tmp/.X$n-lock ]]; then
            read -r lockpid <"/tmp/.X$n-lock" 2>/dev/null
            # A lock whose server is gone is stale; Xvfb removes it itself.
            [[ -n ${lockpid:-} ]] && kill -0 "$lockpid" 2>/dev/null && continue
        fi
        log=$E2E_TMP/xvfb-$n.log
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null >"$log" 2>&1 &
        pid=$!
        _e2e_register_pid "$pid"
        if _e2e_poll 100 "$pid" _e2e_display_ours "$n" "$pid"; then
            E2E_XVFB_PID=$pid
            export DISPLAY=:$n
            e2e_log "Xvfb on $DISPLAY (pid $pid)"
            return 0
        fi
        # Lost a race for this display number, or the server is broken.
        _e2e_stop "$pid" TERM 20
    done
    [[ -n ${log:-} ]] && _e2e_tail "$log" >&2
    e2e_skip "could not start Xvfb on any display from :$first"
}

# e2e_jack_tool COMMAND...: runs one of JACK's command-line tools (jack_lsp, jack_connect, ...), which
# wait for the server without a bound of their own, for at most 10 s: one that hangs is ended and
# says so, rather than holding the scenario until the test's timeout with nothing in its log. What
# the tools say on their standard error goes to jack_tools.err in the temp folder.
e2e_jack_tool() {
    local rc
    timeout -k 2 10 "$@" 2>>"${E2E_JACK_TOOL_ERR:-$E2E_TMP/jack_tools.err}"
    rc=$?
    [[ $rc -eq 124 || $rc -eq 137 ]] && e2e_log "$1 did not return within 10 s, ended: $*"
    return "$rc"
}

# e2e_connect SOURCE DESTINATION: connects two ports, asking again for up to 5 s while the server
# refuses: a client's ports are listed as soon as they are registered, before the client is active,
# and until then the server refuses connections to them.
e2e_connect() {
    local try
    for ((try = 0; try < 10; try++)); do
        e2e_jack_tool jack_connect "$1" "$2" && return 0
        sleep 0.5
    done
    e2e_fail "cannot connect $1 to $2"
}

# Prints the JACK MIDI input ports in the order the server lists them.
_e2e_midi_inputs() {
    e2e_jack_tool jack_lsp -p -t | awk '
        /^[^\t]/ { if (name != "" && input && midi) print name
                   name = $0; input = 0; midi = 0; next }
        /properties:.*input/ { input = 1 }
        /midi/ { midi = 1 }
        END { if (name != "" && input && midi) print name }'
}

_e2e_capture_ports_up() {
    local ports
    ports=$(_e2e_midi_inputs | tr '\n' ' ')
    [[ $ports == *"$E2E_CAPTURE_CLIENT:capture"* ]]
}

# Until the server is up its listing fails, and says so: that is not kept.
_e2e_jack_up() { E2E_JACK_TOOL_ERR=/dev/null e2e_jack_tool jack_lsp >/dev/null; }

# The server runs (and so its clients' process threads run) at realtime priority, as a musician's
# server runs, where the machine allows it: then a loaded machine does not make the rig's own
# clients (the capture, a transport master, a clock source) miss cycles, which loses what they
# should pass or record and moves a master's position off the frames. E2E_JACK_REALTIME=0 runs it
# at normal priority, which any machine allows; 1 asks for realtime whatever the machine allows.
# E2E_JACK_IS_REALTIME tells the scenario which it is (1 or 0).
_e2e_jack_priority() {
    case ${E2E_JACK_REALTIME:-} in
    0) echo --no-realtime ;;
    1) echo --realtime ;;
    *) if command -v chrt >/dev/null 2>&1 && chrt -f 1 true 2>/dev/null; then
           echo --realtime
       else
           echo --no-realtime
       fi ;;
    esac
}

_e2e_start_jackd() {
    local priority
    priority=$(_e2e_jack_priority)
    E2E_JACK_NAME=tambrel-e2e-$$-$E2E_RUN-$RANDOM
    export JACK_DEFAULT_SERVER=$E2E_JACK_NAME
    jackd -n "$E2E_JACK_NAME" "$priority" -d dummy -r 48000 -p "${E2E_JACK_PERIOD:-1024}" \
        </dev/null >"$E2E_RUN_DIR/jackd.log" 2>&1 &
    E2E_JACKD_PID=$!
    _e2e_register_pid "$E2E_JACKD_PID"
    if ! _e2e_poll 100 "$E2E_JACKD_PID" _e2e_jack_up; then
        _e2e_tail "$E2E_RUN_DIR/jackd.log" >&2
        e2e_skip "the JACK server (jackd -d dummy) did not start"
    fi
    E2E_JACK_IS_REALTIME=0
    [[ $priority == --realtime ]] && E2E_JACK_IS_REALTIME=1
    e2e_log "jackd '$E2E_JACK_NAME' up (pid $E2E_JACKD_PID, ${priority#--})"
}

_e2e_capture_ready() { grep -qx ready "$E2E_RUN_DIR/capture.out" 2>/dev/null; }

_e2e_start_capture() {
    E2E_CAPTURE_FILE=$E2E_RUN_DIR/capture.txt
    # The same events with the JACK frame each came at, for checks to the frame.
    E2E_CAPTURE_FRAMES=$E2E_RUN_DIR/capture.frames
    TAMBREL_CAPTURE_FRAMES=$E2E_CAPTURE_FRAMES "$E2E_CAPTURE_BIN" "$E2E_CAPTURE_CLIENT" "$E2E_CAPTURE_FILE" \
        </dev/null >"$E2E_RUN_DIR/capture.out" 2>"$E2E_RUN_DIR/capture.err" &
    E2E_CAPTURE_PID=$!
    _e2e_register_pid "$E2E_CAPTURE_PID"
    _e2e_poll 100 "$E2E_CAPTURE_PID" _e2e_capture_ready ||
        e2e_fail "the capture client did not become ready"
    _e2e_poll 100 "$E2E_CAPTURE_PID" _e2e_capture_ports_up ||
        e2e_fail "the capture ports did not appear in jack_lsp"
    # The app opens MIDI device 1, i.e. the second MIDI input port. A listing on a loaded machine
    # now and then comes back empty, so the ports are asked for until they are as expected.
    _e2e_poll 20 "$E2E_CAPTURE_PID" _e2e_only_capture_ports ||
        e2e_fail "unexpected MIDI input ports on the server: $(_e2e_midi_inputs | tr '\n' ' ')"
}

_e2e_only_capture_ports() {
    [[ $(_e2e_midi_inputs | tr '\n' ' ') == "$E2E_CAPTURE_CLIENT:decoy $E2E_CAPTURE_CLIENT:capture " ]]
}

_e2e_find_window() {
    E2E_WIN=$(xdotool search --onlyvisible --name "$E2E_WINDOW_TITLE" 2>/dev/null | head -n 1)
    [[ -n $E2E_WIN ]]
}

# _e2e_start_app [ARGS...]: the app's command-line arguments.
_e2e_start_app() {
    local appdir=$E2E_RUN_DIR/app exe
    exe=$(basename "$E2E_APP_BIN")
    mkdir "$appdir"
    cp "$E2E_APP_BIN" "$appdir/$exe" || e2e_fail "cannot copy the app binary"
    if [[ -n ${E2E_BANK_FILE:-} ]]; then
        cp "$E2E_BANK_FILE" "$appdir/Default.TBR" || e2e_fail "cannot copy the bank file $E2E_BANK_FILE"
        # Its memories' names come along, when it has any.
        if [[ -f $E2E_BANK_FILE.names ]]; then
            cp "$E2E_BANK_FILE.names" "$appdir/Default.TBR.names" || e2e_fail "cannot copy $E2E_BANK_FILE.names"
        fi
    fi
    (cd "$appdir" && QT_QPA_PLATFORM=xcb exec "./$exe" "$@") \
        </dev/null >"$E2E_RUN_DIR/app.log" 2>&1 &
    E2E_APP_PID=$!
    _e2e_register_pid "$E2E_APP_PID"
    _e2e_poll 200 "$E2E_APP_PID" _e2e_find_window ||
        e2e_fail "no visible window titled '$E2E_WINDOW_TITLE' appeared"
    e2e_log "app window $E2E_WIN (pid $E2E_APP_PID)"
    sleep "${E2E_SETTLE:-0.5}"
    _e2e_alive "$E2E_APP_PID" || e2e_fail "the app exited right after showing its window"
}

# Starts one run: a fresh JACK server, the capture client, then the app
# (copied into a clean folder, so it starts without a bank file). ARGS are
# passed to the app.
e2e_run_start() {
    e2e_run_start_servers
    _e2e_start_app "$@"
}

# The first half of e2e_run_start: the JACK server and the capture client,
# for scenarios that add capture clients of their own before the app starts
# (e2e_start_capture_client) and then call e2e_run_start_app [ARGS...].
e2e_run_start_servers() {
    [[ -n $E2E_TMP ]] || { echo "e2e_run_start before e2e_setup" >&2; exit 2; }
    E2E_RUN=$((E2E_RUN + 1))
    E2E_RUN_DIR=$E2E_TMP/run$E2E_RUN
    mkdir "$E2E_RUN_DIR"
    _e2e_start_jackd
    _e2e_start_capture
}

e2e_run_start_app() { _e2e_start_app "$@"; }

# e2e_start_capture_client NAME FILE [ACTIVATE_AFTER_MS]: one more capture
# client (ports NAME:decoy and NAME:capture) recording into FILE; sets
# E2E_LAST_CAPTURE_PID and E2E_LAST_CAPTURE_OUT (its standard output). With
# ACTIVATE_AFTER_MS it returns once the ports are listed, while the client is
# not active yet; e2e_capture_client_ready tells when it is.
e2e_start_capture_client() {
    local name=$1 file=$2 after=${3:-} out up=ready
    [[ -n $after ]] && up=registered
    out=$E2E_RUN_DIR/$name.$RANDOM.out
    "$E2E_CAPTURE_BIN" "$name" "$file" ${after:+"$after"} </dev/null >"$out" 2>"$out.err" &
    E2E_LAST_CAPTURE_PID=$!
    E2E_LAST_CAPTURE_OUT=$out
    _e2e_register_pid "$E2E_LAST_CAPTURE_PID"
    E2E_EXTRA_CAPTURE_PIDS+=("$E2E_LAST_CAPTURE_PID")
    _e2e_poll 100 "$E2E_LAST_CAPTURE_PID" grep -qx "$up" "$out" ||
        e2e_fail "the capture client $name did not become ready"
    _e2e_poll 100 "$E2E_LAST_CAPTURE_PID" _e2e_port_listed "$name:capture" ||
        e2e_fail "the ports of $name did not appear in jack_lsp"
}

# e2e_capture_client_ready OUT: true once the client whose standard output is
# OUT has activated.
e2e_capture_client_ready() { grep -qx ready "$1" 2>/dev/null; }

_e2e_port_listed() { _e2e_midi_inputs | grep -qxF "$1"; }

# e2e_stop_capture_client PID: stops one of those; fails when it did not exit
# cleanly (it then may not have written everything it received).
e2e_stop_capture_client() {
    _e2e_stop "$1" TERM 50
    [[ $_e2e_status -eq 0 ]] || e2e_fail "the capture client $1 exited with status $_e2e_status"
    local pid kept=()
    for pid in "${E2E_EXTRA_CAPTURE_PIDS[@]}"; do [[ $pid == "$1" ]] || kept+=("$pid"); done
    E2E_EXTRA_CAPTURE_PIDS=("${kept[@]}")
}

_e2e_stop_extra_captures() {
    local pid
    for pid in "${E2E_EXTRA_CAPTURE_PIDS[@]}"; do _e2e_stop "$pid" TERM 50; done
    E2E_EXTRA_CAPTURE_PIDS=()
}

# Prints the app window's caption.
e2e_window_name() { xdotool getwindowname "$E2E_WIN" 2>/dev/null; }

_e2e_caption_is() { [[ $(e2e_window_name) == "$1" ]]; }

# e2e_wait_caption TEXT TENTHS: waits up to TENTHS/10 s for the caption to
# read TEXT; fails otherwise.
e2e_wait_caption() {
    _e2e_poll "$2" "$E2E_APP_PID" _e2e_caption_is "$1" ||
        e2e_fail "the caption is '$(e2e_window_name)', not '$1'"
}

# Stops the app, then the capture client (which writes out everything it
# received), then the JACK server. $E2E_CAPTURE_FILE stays readable until the
# script exits.
e2e_run_finish() {
    # A scenario that ended the app itself (and reaped it) has cleared E2E_APP_PID.
    if [[ -n $E2E_APP_PID ]]; then
        _e2e_alive "$E2E_APP_PID" || e2e_fail "the app died during the scenario"
        _e2e_stop "$E2E_APP_PID" TERM 50
        E2E_APP_PID=""
    fi
    _e2e_stop_extra_captures
    _e2e_stop "$E2E_CAPTURE_PID" TERM 50
    E2E_CAPTURE_PID=""
    [[ $_e2e_status -eq 0 ]] || e2e_fail "the capture client exited with status $_e2e_status"
    _e2e_stop "$E2E_JACKD_PID" TERM 100
    E2E_JACKD_PID=""
    E2E_WIN=""
}

# e2e_click X Y [BUTTON]: presses and releases a mouse button at pixel (X, Y)
# of the app window's client area, after checking the pointer is really there.
e2e_click() {
    local x=$1 y=$2 button=${3:-1} try wx wy ok=0
    # Set by the eval'd "xdotool ... --shell" output.
    # shellcheck disable=SC2034
    local X='' Y='' WINDOW='' SCREEN='' WIDTH='' HEIGHT=''
    [[ -n $E2E_WIN ]] || e2e_fail "e2e_click without an app window"
    _e2e_alive "$E2E_APP_PID" || e2e_fail "the app is not running (before clicking at ($x,$y))"
    eval "$(xdotool getwindowgeometry --shell "$E2E_WIN" 2>/dev/null)"
    [[ -n $X && -n $Y ]] || e2e_fail "cannot read the geometry of window $E2E_WIN"
    wx=$X wy=$Y
    for ((try = 0; try < 3; try++)); do
        xdotool mousemove --window "$E2E_WIN" "$x" "$y" || continue
        sleep 0.1
        X='' Y='' WINDOW=''
        eval "$(xdotool getmouselocation --shell 2>/dev/null)"
        [[ -n $X && -n $Y && -n $WINDOW ]] || continue
        if [[ $X -eq $((wx + x)) && $Y -eq $((wy + y)) && $WINDOW -eq $E2E_WIN ]]; then
            ok=1
            break
        fi
    done
    [[ $ok -eq 1 ]] || e2e_fail "pointer did not reach ($x,$y) of window $E2E_WIN"
    xdotool click --delay 0 "$button" || e2e_fail "xdotool click failed"
    sleep "${E2E_CLICK_GAP:-0.1}"
}

# e2e_write_bank FILE W0 ... W51: writes a bank file of 21 records of 1024 bytes whose slot 0
# holds the 52 given 16-bit words (little-endian) and whose every other byte is zero.
e2e_write_bank() {
    local file=$1 w bytes=""
    shift
    [[ $# -eq 52 ]] || { echo "e2e_write_bank wants 52 words, got $#" >&2; exit 2; }
    for w in "$@"; do
        bytes+=$(printf '\\%03o\\%03o' $((w & 255)) $(((w >> 8) & 255)))
    done
    # shellcheck disable=SC2059 # the octal escapes are the format
    printf "$bytes" >"$file"
    truncate -s 21504 "$file"
}

# The slot that the window's initial states make: the envelope sliders at 0 (stored as 127 minus
# the slider), Note Offset 48, "L" ticked, the filter envelope 1 1 0 1, depth 1.
E2E_FRESH_PANEL_SLOT=(127 127 127 127 127 127 127 127 127 127 127 127 127 127 127 127
    48 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 126 126 127 126 1 0 0 0)

# e2e_fresh_panel_bank: a bank whose slot 0 is the window's initial panel, so that a run started
# with it (E2E_BANK_FILE) sends nothing at start-up and starts from the window's initial states.
e2e_fresh_panel_bank() {
    local file=$E2E_TMP/fresh-panel.TBR
    [[ -f $file ]] || e2e_write_bank "$file" "${E2E_FRESH_PANEL_SLOT[@]}"
    echo "$file"
}

# e2e_whole_patch V1 ... V32: the 32 messages of the whole-patch transmission, given the data value
# of each in its order; the cutoff (the 26th message, a Pitch Bend) is given as one value 0..16383.
e2e_whole_patch() {
    local controllers=(10 11 12 13 23 24 25 26 27 28 29 30 31 32 33 34 41 40 15 16 36 37 38 39 14 PB 17 18 19 20 21 22)
    local values=("$@") i
    [[ ${#values[@]} -eq 32 ]] || { echo "e2e_whole_patch wants 32 values, got ${#values[@]}" >&2; exit 2; }
    for i in "${!controllers[@]}"; do
        if [[ ${controllers[i]} == PB ]]; then
            printf 'E0 %02X %02X\n' $((values[i] & 127)) $((values[i] >> 7))
        else
            printf 'B0 %02X %02X\n' "${controllers[i]}" "${values[i]}"
        fi
    done
}

# The sequencer's controls, in window pixels: a white key with w white keys below it is clicked at
# x = 23 + 16 w, below the black keys; the rest key right of them; the mode's option buttons on
# their circle.
E2E_KEY_Y=394
E2E_LEARN_BUTTON=(142 310)
E2E_IDLE_BUTTON=(206 310)
E2E_RUN_BUTTON=(262 310)

# e2e_key_x OFFSET|rest: the x of the key of that offset from the lowest key, or of the rest key.
e2e_key_x() {
    case $1 in
    rest) echo 716 ;;
    *) local o=$1 pc=$(($1 % 12)) w
       local below=(0 1 1 2 2 3 4 4 5 5 6 6)
       w=$((o / 12 * 7 + ${below[$pc]}))
       echo $((23 + 16 * w)) ;;
    esac
}

# e2e_sequencer_setup APP CAPTURE: e2e_setup for a sequencer scenario, whose runs start from a bank
# whose slot 0 is the window's initial panel, so that start-up sends nothing and the panel stands
# in the window's initial states.
e2e_sequencer_setup() {
    e2e_setup "$@"
    E2E_BANK_FILE=$(e2e_fresh_panel_bank)
}

# e2e_learn_example: "Learn", then the keys of offsets 12, 14, rest, 0, 24, 12, 7, 72: with Note
# Offset 48 the steps play 60, 62, rest, 48, 72, 60, 55, 120, and "Idle" is selected again.
e2e_learn_example() {
    local o
    e2e_click "${E2E_LEARN_BUTTON[@]}"
    for o in 12 14 rest 0 24 12 7 72; do
        e2e_click "$(e2e_key_x "$o")" "$E2E_KEY_Y"
    done
    sleep 0.3
}

# e2e_start_transport_master TEMPO: jackd2's jack_transport as the timebase master of this run's
# server at TEMPO beats a minute, stopped at the song's start; e2e_transport COMMAND... hands it a
# command (play, stop, locate FRAME, ...) through a pipe.
E2E_TRANSPORT_PID=""
e2e_start_transport_master() {
    mkfifo "$E2E_RUN_DIR/transport.fifo"
    jack_transport <"$E2E_RUN_DIR/transport.fifo" >"$E2E_RUN_DIR/transport.log" 2>&1 &
    E2E_TRANSPORT_PID=$!
    _e2e_register_pid "$E2E_TRANSPORT_PID"
    exec 7>"$E2E_RUN_DIR/transport.fifo"
    e2e_transport master
    e2e_transport tempo "$1"
    e2e_transport locate 0
}

e2e_transport() { echo "$*" >&7; }

# e2e_stop_transport_master: the master quits and leaves; a client of the server leaves before the
# server does, so that it stops cleanly.
e2e_stop_transport_master() {
    e2e_transport quit
    exec 7>&-
    _e2e_stop "$E2E_TRANSPORT_PID" TERM 50
    E2E_TRANSPORT_PID=""
}

# For the sequencer scenarios' checks of the capture: awk functions that end the check with a
# message, and read a note number from its two hex digits.
E2E_AWK_NOTES='
    function fail(msg) { print "FAIL: " msg; bad = 1; exit 1 }
    function hexnote(h) { return index("0123456789ABCDEF", substr(h, 1, 1)) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 17 }
'

# e2e_screenshot NAME: saves the whole screen when E2E_SCREENSHOT_DIR is set.
e2e_screenshot() {
    [[ -n ${E2E_SCREENSHOT_DIR:-} && -n ${DISPLAY:-} && -n $E2E_XVFB_PID ]] || return 0
    command -v import >/dev/null 2>&1 || { e2e_log "no 'import', screenshot skipped"; return 0; }
    mkdir -p "$E2E_SCREENSHOT_DIR"
    local f=$E2E_SCREENSHOT_DIR/$E2E_TEST_NAME-run$E2E_RUN-$1.png
    import -display "$DISPLAY" -window root "$f" 2>/dev/null && e2e_log "screenshot $f"
    return 0
}

# e2e_capture_messages FILE: prints "PORT BYTES..." per captured event, in
# order, without the timestamps. Lines that are not well-formed are kept
# with a marker so they show up in comparisons.
e2e_capture_messages() {
    awk '
        /^(decoy|capture) [0-9]+( [0-9A-F][0-9A-F])+$/ {
            line = $1
            for (i = 3; i <= NF; i++) line = line " " $i
            print line
            next
        }
        { print "MALFORMED: " $0 }' "$1"
}

# _e2e_diff EXPECTED_FILE GOT_FILE DESCRIPTION [LABEL_1 LABEL_2]
_e2e_diff() {
    if diff -u --label "${4:-expected}" --label "${5:-got}" "$1" "$2"; then
        echo "PASS: $3"
        return 0
    fi
    echo "FAIL: $3 (differences above)"
    local xruns
    xruns=$(grep -l 'XRun' "$E2E_TMP"/run*/jackd.log 2>/dev/null | tr '\n' ' ')
    [[ -n $xruns ]] && echo "NOTE: the JACK server missed cycles (XRun) in $xruns- MIDI of a missed cycle is lost by the rig itself"
    return 1
}

# e2e_expect_capture [FILE] <<'EOF' ... EOF
# shellcheck disable=SC2120
# Reads the expected messages, one per line as hex bytes ("B0 17 77"; blank
# lines and lines starting with # are ignored), and checks that exactly these
# reached port "capture" in this order and that nothing reached "decoy".
e2e_expect_capture() {
    local file=${1:-$E2E_CAPTURE_FILE}
    local want=$E2E_TMP/expected.$RANDOM got=$E2E_TMP/got.$RANDOM
    awk 'NF && $1 !~ /^#/ { $1 = $1; print "capture " toupper($0) }' >"$want"
    e2e_capture_messages "$file" >"$got"
    _e2e_diff "$want" "$got" "MIDI received on device 1 (capture), none on device 0 (decoy)"
}

# e2e_compare_captures FILE_A FILE_B: checks two runs sent the same messages.
e2e_compare_captures() {
    local a=$E2E_TMP/a.$RANDOM b=$E2E_TMP/b.$RANDOM
    e2e_capture_messages "$1" >"$a"
    e2e_capture_messages "$2" >"$b"
    _e2e_diff "$a" "$b" "both runs sent the same MIDI" "first run" "second run"
}
