/* Turns SIGTERM, SIGINT and a JACK server shutdown into flags that callers poll, opens clients,
   and dates the current JACK cycle on CLOCK_MONOTONIC by subtracting the time already spent in it. */
#define _POSIX_C_SOURCE 200809L

#include "jack_client.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

volatile sig_atomic_t e2e_stop_requested;
volatile sig_atomic_t e2e_server_gone;

static void on_signal(int sig) {
    (void)sig;
    e2e_stop_requested = 1;
}

static void on_shutdown(void* arg) {
    (void)arg;
    e2e_server_gone = 1;
}

void e2e_catch_stop_signals(void) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, NULL);
    sigaction(SIGINT, &sa, NULL);
}

jack_client_t* e2e_open_client(const char* program, const char* name) {
    jack_status_t status;
    /* With the exact-name option a name already in use makes the open fail instead of yielding a
       renamed client. */
    jack_client_t* client = jack_client_open(name, JackNoStartServer | JackUseExactName, &status);
    if (!client) {
        fprintf(stderr, "%s: cannot connect to the JACK server (status 0x%x)\n", program, (unsigned)status);
        return NULL;
    }
    jack_on_shutdown(client, on_shutdown, NULL);
    return client;
}

uint64_t e2e_monotonic_ns(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec;
}

uint64_t e2e_cycle_start_ns(jack_client_t* client) {
    uint64_t now = e2e_monotonic_ns();
    jack_nframes_t frames;
    jack_time_t cycle_usecs, next_usecs;
    float period_usecs;
    if (jack_get_cycle_times(client, &frames, &cycle_usecs, &next_usecs, &period_usecs) == 0) {
        jack_time_t jack_now = jack_get_time();
        if (jack_now >= cycle_usecs) {
            /* Only a duration crosses between the two clocks, so their zero points need not agree:
               300 microseconds into the cycle, a now of 5,000,000 ns gives 4,700,000. */
            uint64_t into_cycle = (uint64_t)(jack_now - cycle_usecs) * 1000u;
            if (into_cycle < now) return now - into_cycle;
        }
    }
    /* Reached when JACK gives no cycle times or an unsigned subtraction could wrap; the result is
       then the moment of the call. */
    return now;
}
