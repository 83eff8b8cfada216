#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

struct _jack_client;

namespace tambrel {

// Lists JACK's MIDI input ports, in the order the RtMidi port lists them, through a JACK client
// that never activates: unlike an RtMidi object, which runs a callback in every JACK cycle, it
// costs nothing while nobody lists.
class JackPorts {
public:
    explicit JackPorts(std::string clientName);
    ~JackPorts();
    JackPorts(const JackPorts&) = delete;
    JackPorts& operator=(const JackPorts&) = delete;

    // Empty when no JACK server can be reached; a server that started since is found again.
    std::optional<std::vector<std::string>> list();

    // The JACK library prints on the standard error when no server runs; the panel reports nothing
    // for the port (its caption tells the state). Call before any thread uses JACK.
    static void QuietenLibrary();

private:
    bool connect();
    void disconnect();

    std::string clientName_;
    _jack_client* client_ = nullptr;
    std::atomic<bool> serverGone_{false};
};

} // namespace tambrel
