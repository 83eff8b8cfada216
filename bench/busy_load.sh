# Sourced by the benchmarks: every core busy, as a musician's machine is with a DAW and plug-ins
# beside the panel. One busy loop per core at normal priority, each ended by `timeout` after a
# bound even if nobody stops it.
#   busy_load_start SECONDS   # starts the loops; $BUSY_LOAD_PIDS holds their ids
#   busy_load_stop            # ends them
BUSY_LOAD_PIDS=()

busy_load_start() {
    local seconds=$1 n
    n=$(nproc)
    for ((i = 0; i < n; ++i)); do
        timeout "$seconds" bash -c 'while :; do :; done' &
        BUSY_LOAD_PIDS+=($!)
    done
    echo "load: $n busy loops at normal priority, for at most ${seconds} s"
}

busy_load_stop() {
    local pid
    for pid in "${BUSY_LOAD_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    BUSY_LOAD_PIDS=()
}
