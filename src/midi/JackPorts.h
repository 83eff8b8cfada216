#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _jack_client;

namespace tambrel {

// A connection to the JACK server that lists its MIDI input ports, in the order the RtMidi port
// lists them. The client never activates on its own: unlike an RtMidi object, which runs a
// callback in every JACK cycle, it costs nothing while nobody lists. When the server goes away
// the client is never called again, apart from the one close that frees it. One thread owns the
// connection (opens, uses and frees its client); another may list through it (see
// SharedJackPorts), and the client is never freed while it does.
class JackPorts {
public:
    explicit JackPorts(std::string clientName);
    ~JackPorts();
    JackPorts(const JackPorts&) = delete;
    JackPorts& operator=(const JackPorts&) = delete;

    // Empty when no JACK server can be reached; a server that started since is found again.
    std::optional<std::vector<std::string>> list();
    // The MIDI output ports of JACK, the ports that can feed the panel's input; empty as list().
    std::optional<std::vector<std::string>> listSources();

    // The client, connected now if it was not; null when no server can be reached. A client whose
    // server went away is freed first and a new one is tried.
    _jack_client* client();
    // True once the server of the client has gone away; the client then waits to be freed.
    bool serverGone() const { return client_ && serverGone_; }
    // Frees the client (whether its server still runs or not), once a list through it from
    // another thread has ended.
    void disconnect();

    // The JACK library prints on the standard error when no server runs; the panel reports nothing
    // for the port (its caption tells the state). Call before any thread uses JACK.
    static void QuietenLibrary();

private:
    friend class SharedJackPorts;
    std::optional<std::vector<std::string>> portsOf(unsigned long flags);
    // From a thread other than the owner's: the ports through the client the owner has open, empty
    // while it has none or its server went away. Never opens a client.
    std::optional<std::vector<std::string>> lentPortsOf(unsigned long flags);

    std::string clientName_;
    _jack_client* client_ = nullptr;
    std::atomic<bool> serverGone_{false};
    // Held by a list from another thread, and by the owner while it sets or frees the client.
    std::mutex lending_;
};

// Lists JACK's ports on a thread of its own through another thread's connection (the output's)
// while that one has a client whose server runs, so that the panel keeps a single client; through
// a client of its own only while the other has none, freed as soon as the other has one again.
class SharedJackPorts {
public:
    // `shared` outlives this object; null: always a client of its own.
    SharedJackPorts(std::string clientName, JackPorts* shared);

    std::optional<std::vector<std::string>> list();
    std::optional<std::vector<std::string>> listSources();

private:
    std::optional<std::vector<std::string>> portsOf(unsigned long flags);

    JackPorts* shared_;
    JackPorts own_;
};

} // namespace tambrel
