/*
 * tambrel_jack_capture - records the MIDI that reaches two JACK input ports.
 *
 * Usage: jack_capture CLIENT_NAME OUTFILE [ACTIVATE_AFTER_MS]
 *
 * Registers the MIDI input ports "decoy" and "capture", in that order, so that
 * an RtMidi output started afterwards on a fresh server lists "decoy" as
 * device 0 and "capture" as device 1, and prints "registered" on stdout. Once
 * active it prints "ready". With ACTIVATE_AFTER_MS it waits that long between
 * the two, as a synthesizer that loads its sounds does: its ports are listed,
 * but the server refuses connections to them until it is active. Every event received on either port becomes one line
 * of OUTFILE:
 *
 *     <port-name> <monotonic-ns> <bytes as two-digit uppercase hex>
 *
 * e.g. "capture 123456789 B0 17 77". The time is CLOCK_MONOTONIC at the start
 * of the JACK cycle that delivered the event plus the event's frame offset.
 * With the environment variable TAMBREL_CAPTURE_FRAMES naming a file, each
 * event also becomes a line there with the JACK frame it came at (the frame
 * time of its cycle plus its offset) in place of the time, e.g. "capture
 * 96000 90 3C 40": exact to the frame, whatever the clock of the cycles does.
 *
 * The process callback only copies events into a lock-free ring buffer; the
 * main thread drains it into the file and flushes after every line. SIGTERM
 * or SIGINT (or the server going away) stops the client after everything
 * received so far has been written.
 */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "jack_client.h"

enum { PORT_DECOY = 0, PORT_CAPTURE = 1, PORT_COUNT = 2 };

static const char* const port_names[PORT_COUNT] = {"decoy", "capture"};

/* One record in the ring buffer: this header followed by `size` bytes. */
struct event_header {
    uint64_t ns;
    uint64_t frame;
    uint32_t size;
    uint32_t port;
};

#define RING_BYTES (1u << 20)

static jack_client_t* client;
static jack_port_t* ports[PORT_COUNT];
static jack_ringbuffer_t* ring;
static jack_nframes_t sample_rate = 48000;
/* Events that did not fit into the ring buffer; written by the process
 * thread only, read by main after deactivation. */
static unsigned long dropped_events;

static int process(jack_nframes_t nframes, void* arg) {
    (void)arg;
    uint64_t start = e2e_cycle_start_ns(client);
    jack_nframes_t first_frame = jack_last_frame_time(client);

    for (int p = 0; p < PORT_COUNT; ++p) {
        void* buf = jack_port_get_buffer(ports[p], nframes);
        uint32_t count = jack_midi_get_event_count(buf);
        for (uint32_t i = 0; i < count; ++i) {
            jack_midi_event_t ev;
            if (jack_midi_event_get(&ev, buf, i) != 0) continue;
            struct event_header h;
            h.ns = start + (uint64_t)ev.time * 1000000000u / sample_rate;
            h.frame = (uint64_t)first_frame + ev.time;
            h.size = (uint32_t)ev.size;
            h.port = (uint32_t)p;
            if (jack_ringbuffer_write_space(ring) < sizeof h + ev.size) {
                ++dropped_events;
                continue;
            }
            jack_ringbuffer_write(ring, (const char*)&h, sizeof h);
            jack_ringbuffer_write(ring, (const char*)ev.buffer, ev.size);
        }
    }
    return 0;
}

static int on_sample_rate(jack_nframes_t rate, void* arg) {
    (void)arg;
    if (rate > 0) sample_rate = rate;
    return 0;
}

/* Writes every complete record in the ring buffer to `out`. Returns 0, or -1
 * when writing the file failed. */
static int drain(FILE* out, FILE* frames) {
    static unsigned char* data;
    static size_t data_cap;

    for (;;) {
        struct event_header h;
        if (jack_ringbuffer_read_space(ring) < sizeof h) return 0;
        jack_ringbuffer_peek(ring, (char*)&h, sizeof h);
        if (jack_ringbuffer_read_space(ring) < sizeof h + h.size) return 0;
        jack_ringbuffer_read_advance(ring, sizeof h);
        if (h.size > data_cap) {
            unsigned char* bigger = realloc(data, h.size);
            if (!bigger) {
                fprintf(stderr, "jack_capture: out of memory\n");
                jack_ringbuffer_read_advance(ring, h.size);
                continue;
            }
            data = bigger;
            data_cap = h.size;
        }
        jack_ringbuffer_read(ring, (char*)data, h.size);

        fprintf(out, "%s %llu", port_names[h.port], (unsigned long long)h.ns);
        for (uint32_t i = 0; i < h.size; ++i)
            fprintf(out, " %02X", data[i]);
        fputc('\n', out);
        if (frames) {
            fprintf(frames, "%s %llu", port_names[h.port], (unsigned long long)h.frame);
            for (uint32_t i = 0; i < h.size; ++i)
                fprintf(frames, " %02X", data[i]);
            fputc('\n', frames);
        }
        if (fflush(out) != 0 || ferror(out) || (frames && (fflush(frames) != 0 || ferror(frames)))) {
            fprintf(stderr, "jack_capture: writing output failed: %s\n", strerror(errno));
            return -1;
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s CLIENT_NAME OUTFILE [ACTIVATE_AFTER_MS]\n", argv[0]);
        return 2;
    }
    const char* client_name = argv[1];
    const char* out_path = argv[2];
    long activate_after_ms = 0;
    if (argc == 4) {
        char* end;
        activate_after_ms = strtol(argv[3], &end, 10);
        if (*end != '\0' || activate_after_ms < 0) {
            fprintf(stderr, "jack_capture: ACTIVATE_AFTER_MS must be a number of milliseconds\n");
            return 2;
        }
    }

    FILE* out = fopen(out_path, "w");
    if (!out) {
        fprintf(stderr, "jack_capture: cannot open %s: %s\n", out_path, strerror(errno));
        return 1;
    }
    const char* frames_path = getenv("TAMBREL_CAPTURE_FRAMES");
    FILE* frames = NULL;
    if (frames_path && *frames_path && !(frames = fopen(frames_path, "w"))) {
        fprintf(stderr, "jack_capture: cannot open %s: %s\n", frames_path, strerror(errno));
        fclose(out);
        return 1;
    }

    e2e_catch_stop_signals();

    ring = jack_ringbuffer_create(RING_BYTES);
    if (!ring) {
        fprintf(stderr, "jack_capture: cannot allocate ring buffer\n");
        fclose(out);
        return 1;
    }
    jack_ringbuffer_mlock(ring);

    client = e2e_open_client("jack_capture", client_name);
    if (!client) {
        jack_ringbuffer_free(ring);
        fclose(out);
        return 1;
    }
    sample_rate = jack_get_sample_rate(client);

    for (int p = 0; p < PORT_COUNT; ++p) {
        ports[p] = jack_port_register(client, port_names[p], JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!ports[p]) {
            fprintf(stderr, "jack_capture: cannot register port %s\n", port_names[p]);
            jack_client_close(client);
            jack_ringbuffer_free(ring);
            fclose(out);
            return 1;
        }
    }

    jack_set_process_callback(client, process, NULL);
    jack_set_sample_rate_callback(client, on_sample_rate, NULL);

    printf("registered\n");
    fflush(stdout);
    const struct timespec tenth = {0, 100 * 1000 * 1000};
    for (long waited = 0; waited < activate_after_ms && !e2e_stop_requested && !e2e_server_gone; waited += 100)
        nanosleep(&tenth, NULL);

    if (jack_activate(client) != 0) {
        fprintf(stderr, "jack_capture: cannot activate client\n");
        jack_client_close(client);
        jack_ringbuffer_free(ring);
        fclose(out);
        return 1;
    }

    printf("ready\n");
    fflush(stdout);

    int rc = 0;
    const struct timespec nap = {0, 2 * 1000 * 1000};
    while (!e2e_stop_requested && !e2e_server_gone) {
        if (drain(out, frames) != 0) {
            rc = 1;
            break;
        }
        nanosleep(&nap, NULL);
    }

    /* After deactivation the process callback no longer runs, so whatever
     * is in the ring buffer now is everything that was received. */
    if (!e2e_server_gone) jack_deactivate(client);
    if (drain(out, frames) != 0) rc = 1;
    if (dropped_events) {
        fprintf(stderr, "jack_capture: %lu events did not fit into the buffer\n", dropped_events);
        rc = 1;
    }
    if (e2e_server_gone) {
        fprintf(stderr, "jack_capture: the JACK server went away\n");
        rc = 1;
    }

    jack_client_close(client);
    jack_ringbuffer_free(ring);
    if (fclose(out) != 0) rc = 1;
    if (frames && fclose(frames) != 0) rc = 1;
    return rc;
}
