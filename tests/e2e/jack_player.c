/*
 * tambrel_jack_player - plays MIDI into a JACK output port, frame by frame, as a musician's
 * master keyboard or a sequencer would, and logs what it played.
 *
 * Usage: jack_player CLIENT_NAME LOGFILE
 *
 * Registers the MIDI output port "out" and prints "ready" once active. Then reads commands from
 * standard input, one a line:
 *
 *     send OFFSET HEX...                 the bytes as one event at frame OFFSET of a cycle: sends
 *                                        written together play in one cycle while their offsets
 *                                        grow, each later one in the next
 *     stream RATE SECONDS STATUS DATA1   RATE events a second for SECONDS, evenly spaced to the
 *                                        frame; the second data byte of each counts 0..127 round
 *     pairs RATE SECONDS CONTROLLER      the same, as 14-bit pairs of Control Changes on channel 1:
 *                                        CONTROLLER (coarse half), then CONTROLLER + 32 (fine
 *                                        half), of a value that counts 0..16383 round, one a pair
 *     sync                               prints "synced" once every earlier command has played
 *
 * Every event written becomes one line of LOGFILE, as tambrel_jack_capture writes them:
 *
 *     out <monotonic-ns> <bytes as two-digit uppercase hex>
 *
 * with the time CLOCK_MONOTONIC at the start of the cycle plus the event's frame offset, so that
 * an event that another client receives in the same cycle at the same frame has the same time.
 * End of input, SIGTERM or SIGINT stop it once everything has played and been logged.
 */

#define _POSIX_C_SOURCE 200809L

#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "jack_client.h"

/* A command for the process thread. */
struct command {
    int kind; /* 1 send, 2 stream, 3 sync */
    uint32_t offset;
    uint32_t size;
    unsigned char bytes[16];
    double rate;
    double seconds;
};

/* One event as played, for the log. */
struct played {
    uint64_t ns;
    uint32_t size;
    unsigned char bytes[16];
};

static jack_client_t* client;
static jack_port_t* port;
static jack_ringbuffer_t* commands;
static jack_ringbuffer_t* log_ring;
static jack_nframes_t sample_rate = 48000;
static volatile int synced;
static volatile int idle = 1; /* nothing waits to be played */
static unsigned long lost_log;

/* The stream under way, the process thread's own. */
static int streaming;
static double stream_next;     /* the frame of the next event, since the stream began */
static double stream_interval; /* frames between events */
static uint64_t stream_left;
static unsigned char stream_status, stream_data1, stream_count;
static int stream_pairs;      /* the events make 14-bit pairs */
static unsigned stream_value; /* of the pairs: the value the next pair sends */
static uint64_t frames_done;

static void play(void* buffer, uint64_t start, jack_nframes_t offset, const unsigned char* bytes, uint32_t size) {
    if (jack_midi_event_write(buffer, offset, bytes, size) != 0) return;
    struct played p;
    p.ns = start + (uint64_t)offset * 1000000000u / sample_rate;
    p.size = size;
    memcpy(p.bytes, bytes, size);
    if (jack_ringbuffer_write_space(log_ring) < sizeof p) {
        ++lost_log;
        return;
    }
    jack_ringbuffer_write(log_ring, (const char*)&p, sizeof p);
}

static int process(jack_nframes_t nframes, void* arg) {
    (void)arg;
    void* buffer = jack_port_get_buffer(port, nframes);
    jack_midi_clear_buffer(buffer);
    uint64_t start = e2e_cycle_start_ns(client);
    /* A command waits while a stream plays, so that the log stays in order. */
    struct command c;
    long last_offset = -1;
    while (!streaming && jack_ringbuffer_read_space(commands) >= sizeof c) {
        jack_ringbuffer_peek(commands, (char*)&c, sizeof c);
        if (c.kind == 1) {
            const jack_nframes_t offset = c.offset < nframes ? c.offset : nframes - 1;
            if ((long)offset <= last_offset) break; /* the next cycle's */
            play(buffer, start, offset, c.bytes, c.size);
            last_offset = (long)offset;
            jack_ringbuffer_read_advance(commands, sizeof c);
        } else if (last_offset >= 0) {
            break; /* the sends end this cycle's part */
        } else if (c.kind == 2) {
            streaming = 1;
            stream_interval = (double)sample_rate / c.rate;
            stream_next = (double)frames_done;
            stream_left = (uint64_t)(c.rate * c.seconds);
            stream_status = c.bytes[0];
            stream_data1 = c.bytes[1];
            stream_count = 0;
            stream_pairs = c.offset == 1;
            stream_value = 0;
            jack_ringbuffer_read_advance(commands, sizeof c);
        } else {
            synced = 1;
            jack_ringbuffer_read_advance(commands, sizeof c);
        }
    }
    if (streaming) {
        while (stream_left > 0 && stream_next < (double)(frames_done + nframes)) {
            unsigned char bytes[3] = {stream_status, stream_data1, (unsigned char)(stream_count & 0x7F)};
            if (stream_pairs) {
                const int fine = stream_count & 1;
                bytes[1] = (unsigned char)(stream_data1 + (fine ? 32 : 0));
                bytes[2] = (unsigned char)(fine ? stream_value & 0x7F : (stream_value >> 7) & 0x7F);
                if (fine) stream_value = (stream_value + 1) & 0x3FFF;
            }
            play(buffer, start, (jack_nframes_t)(stream_next - (double)frames_done), bytes, 3);
            ++stream_count;
            --stream_left;
            stream_next += stream_interval;
        }
        if (stream_left == 0) streaming = 0;
    }
    idle = !streaming && jack_ringbuffer_read_space(commands) == 0;
    frames_done += nframes;
    return 0;
}

static void drain_log(FILE* out) {
    struct played p;
    while (jack_ringbuffer_read_space(log_ring) >= sizeof p) {
        jack_ringbuffer_read(log_ring, (char*)&p, sizeof p);
        fprintf(out, "out %llu", (unsigned long long)p.ns);
        for (uint32_t i = 0; i < p.size; ++i)
            fprintf(out, " %02X", p.bytes[i]);
        fputc('\n', out);
    }
    fflush(out);
}

/* The sends read since the last other command, while more was written with them: handed over
 * in one write, so that the process thread sees all of them or none. */
static struct command batch[64];
static size_t batched;

static void hand_over(const struct command* c, size_t count) {
    const struct timespec nap = {0, 1000 * 1000};
    while (jack_ringbuffer_write_space(commands) < count * sizeof *c && !e2e_server_gone)
        nanosleep(&nap, NULL);
    idle = 0;
    jack_ringbuffer_write(commands, (const char*)c, count * sizeof *c);
}

static void flush_batch(void) {
    if (batched) hand_over(batch, batched);
    batched = 0;
}

static void queue_command(const struct command* c) {
    if (c->kind == 1) {
        if (batched == sizeof batch / sizeof batch[0]) flush_batch();
        batch[batched++] = *c;
        return;
    }
    flush_batch();
    hand_over(c, 1);
}

static int hex_bytes(char* text, unsigned char* bytes, uint32_t room) {
    uint32_t n = 0;
    for (char* word = strtok(text, " \t\n"); word && n < room; word = strtok(NULL, " \t\n"))
        bytes[n++] = (unsigned char)strtoul(word, NULL, 16);
    return (int)n;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s CLIENT_NAME LOGFILE\n", argv[0]);
        return 2;
    }
    FILE* out = fopen(argv[2], "w");
    if (!out) {
        perror("jack_player: log file");
        return 1;
    }
    e2e_catch_stop_signals();

    commands = jack_ringbuffer_create(1024 * sizeof(struct command));
    log_ring = jack_ringbuffer_create(1u << 22);
    client = e2e_open_client("jack_player", argv[1]);
    if (!client) return 1;
    sample_rate = jack_get_sample_rate(client);
    port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!port) {
        fprintf(stderr, "jack_player: cannot register port out\n");
        return 1;
    }
    jack_set_process_callback(client, process, NULL);
    if (jack_activate(client) != 0) {
        fprintf(stderr, "jack_player: cannot activate client\n");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    /* Unbuffered, so that what waits to be read is what the pipe holds. */
    setvbuf(stdin, NULL, _IONBF, 0);
    char line[512];
    while (!e2e_stop_requested && !e2e_server_gone && fgets(line, sizeof line, stdin)) {
        struct command c;
        memset(&c, 0, sizeof c);
        char* rest = NULL;
        char* word = strtok_r(line, " \t\n", &rest);
        if (!word) continue;
        if (strcmp(word, "send") == 0) {
            const char* offset = strtok_r(NULL, " \t\n", &rest);
            if (!offset) continue;
            c.kind = 1;
            c.offset = (uint32_t)strtoul(offset, NULL, 10);
            c.size = (uint32_t)hex_bytes(rest, c.bytes, sizeof c.bytes);
            if (c.size > 0) queue_command(&c);
        } else if (strcmp(word, "stream") == 0 || strcmp(word, "pairs") == 0) {
            const int pairs = strcmp(word, "pairs") == 0;
            const char* rate = strtok_r(NULL, " \t\n", &rest);
            const char* seconds = rate ? strtok_r(NULL, " \t\n", &rest) : NULL;
            if (!seconds) continue;
            c.kind = 2;
            c.rate = strtod(rate, NULL);
            c.seconds = strtod(seconds, NULL);
            if (pairs) {
                const char* controller = strtok_r(NULL, " \t\n", &rest);
                c.offset = 1;
                c.bytes[0] = 0xB0;
                c.bytes[1] = (unsigned char)(controller ? strtoul(controller, NULL, 10) & 0x1F : 0);
                c.size = 2;
            } else {
                c.size = (uint32_t)hex_bytes(rest, c.bytes, 2);
            }
            if (c.rate > 0 && c.size == 2) queue_command(&c);
        } else if (strcmp(word, "sync") == 0) {
            c.kind = 3;
            synced = 0;
            queue_command(&c);
            const struct timespec nap = {0, 1000 * 1000};
            while (!synced && !e2e_server_gone && !e2e_stop_requested)
                nanosleep(&nap, NULL);
            drain_log(out);
            printf("synced\n");
            fflush(stdout);
        }
        struct pollfd input = {0, POLLIN, 0};
        if (poll(&input, 1, 0) <= 0) flush_batch(); /* nothing written with it: it plays now */
        drain_log(out);
    }
    flush_batch();
    /* Whatever was asked for plays out before the end. */
    const struct timespec nap = {0, 2 * 1000 * 1000};
    while (!idle && !e2e_server_gone && !e2e_stop_requested)
        nanosleep(&nap, NULL);
    if (!e2e_server_gone) jack_deactivate(client);
    drain_log(out);
    if (lost_log) fprintf(stderr, "jack_player: %lu events were played but not logged\n", lost_log);
    jack_client_close(client);
    fclose(out);
    return e2e_server_gone ? 1 : 0;
}
