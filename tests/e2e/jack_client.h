/*
 * What the rig's own JACK clients (tambrel_jack_capture, tambrel_jack_player) share: opening the
 * client on the test's private server, the stop that SIGTERM, SIGINT or the server going away
 * asks for, and the steady clock's time of the current cycle, so that an event one client plays
 * and another receives in the same cycle at the same frame gets the same time in both logs.
 */

#ifndef TAMBREL_E2E_JACK_CLIENT_H
#define TAMBREL_E2E_JACK_CLIENT_H

#include <signal.h>
#include <stdint.h>

#include <jack/jack.h>

/* Set by SIGTERM or SIGINT, and by the server going away. */
extern volatile sig_atomic_t e2e_stop_requested;
extern volatile sig_atomic_t e2e_server_gone;

/* Catches SIGTERM and SIGINT, which then only set e2e_stop_requested. */
void e2e_catch_stop_signals(void);

/* Opens the client NAME on the running server (it never starts one), and notes the server going
 * away in e2e_server_gone. Prints why to stderr, under PROGRAM, and returns NULL when it cannot. */
jack_client_t* e2e_open_client(const char* program, const char* name);

uint64_t e2e_monotonic_ns(void);

/* CLOCK_MONOTONIC at the start of CLIENT's current cycle: JACK tells how far into the cycle the
 * process callback already is (in its own microsecond clock), which is taken off "now". */
uint64_t e2e_cycle_start_ns(jack_client_t* client);

#endif
