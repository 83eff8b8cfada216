// tambrel_jack_share - the port watch's JACK list through the panel's output client, and back.
//
// Usage: tambrel_jack_share PORT ROUNDS
//
// 1. The output opens PORT. A list on the watch's side finds PORT through the output's client,
//    and no client of the watch's own is on the server. The output closes: the next list finds
//    PORT through a client of the watch's own. The output opens again: the next list lets that
//    client go.
// 2. A thread lists without a pause while the output opens and closes PORT ROUNDS times: a close
//    never frees the client under a list, and every list finds PORT.
// Prints each check that failed on the standard error; exit status 0 when all held, 1 otherwise.
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "midi/JackOutput.h"
#include "midi/JackPorts.h"

namespace {

constexpr const char* kWatchName = "tambrel share watch";

int failures = 0;

void Check(bool held, const char* what) {
    if (held) return;
    std::fprintf(stderr, "FAIL: %s\n", what);
    ++failures;
}

bool Lists(tambrel::SharedJackPorts& lister, const std::string& port) {
    const auto names = lister.list();
    return names && std::find(names->begin(), names->end(), port) != names->end();
}

// Whether the server knows a client of that name, asked through a client of the probe's own.
bool ClientOnServer(tambrel::JackPorts& probe, const char* name) {
    jack_client_t* client = probe.client();
    if (!client) return false;
    char* uuid = jack_get_uuid_for_client_name(client, name);
    if (!uuid) return false;
    jack_free(uuid);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT ROUNDS\n", argv[0]);
        return 2;
    }
    const std::string port = argv[1];
    const long rounds = std::strtol(argv[2], nullptr, 10);
    tambrel::JackPorts::QuietenLibrary();
    tambrel::JackPorts probe("tambrel share probe");
    tambrel::JackOutput output("tambrel share");
    tambrel::SharedJackPorts lister(kWatchName, &output.connection());

    if (!output.open(port)) {
        std::fprintf(stderr, "cannot connect to %s\n", port.c_str());
        return 1;
    }
    Check(Lists(lister, port), "the list through the output's client finds the port");
    Check(!ClientOnServer(probe, kWatchName), "no client of the watch's own while the output has one");
    output.close();
    Check(Lists(lister, port), "with the output closed the list finds the port");
    Check(ClientOnServer(probe, kWatchName), "with the output closed the watch lists through a client of its own");
    Check(output.open(port), "the output opens again");
    Check(Lists(lister, port), "the list through the output's client finds the port again");
    Check(!ClientOnServer(probe, kWatchName), "the watch let its own client go once the output had one again");

    // The output's client is then the process's only one: its close takes the library's shared
    // state with it, under a list that still used it.
    probe.disconnect();
    std::atomic<bool> stop{false};
    std::atomic<long> missed{0};
    std::thread watch([&] {
        while (!stop.load())
            if (!Lists(lister, port)) ++missed;
    });
    for (long i = 0; i < rounds; ++i) {
        output.close();
        if (!output.open(port)) Check(false, "the output opens at every round");
    }
    stop = true;
    watch.join();
    Check(missed == 0, "every list while the output opened and closed found the port");
    output.close();
    std::printf("%ld rounds, %d failed checks\n", rounds, failures);
    return failures == 0 ? 0 : 1;
}
