#include "midi/JackPorts.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tambrel {

namespace {

void Quiet(const char*) {}

// Every connection of the panel's, whatever thread owns it. When a client opens while clients of a
// server that went away are still allocated, the JACK library frees those itself, under their
// owners' feet (whose one close then crashes); so no client opens while another one waits for its
// owner to free it.
std::mutex gConnectionsMutex;
std::vector<const JackPorts*> gConnections;

} // namespace

JackPorts::JackPorts(std::string clientName) : clientName_(std::move(clientName)) {
    std::lock_guard lock(gConnectionsMutex);
    gConnections.push_back(this);
}

JackPorts::~JackPorts() {
    disconnect();
    std::lock_guard lock(gConnectionsMutex);
    gConnections.erase(std::find(gConnections.begin(), gConnections.end(), this));
}

void JackPorts::QuietenLibrary() {
    jack_set_error_function(&Quiet);
    jack_set_info_function(&Quiet);
}

jack_client_t* JackPorts::client() {
    if (serverGone()) disconnect();
    if (client_) return client_;
    std::lock_guard lock(gConnectionsMutex);
    const bool othersToFree = std::any_of(gConnections.begin(), gConnections.end(), [this](const JackPorts* other) {
        return other != this && other->serverGone_;
    });
    if (othersToFree) return nullptr; // tried again at the next list, once they are freed
    jack_status_t status{};
    jack_client_t* opened = jack_client_open(clientName_.c_str(), JackNoStartServer, &status);
    if (!opened) return nullptr;
    serverGone_ = false;
    // Only a flag: the callback runs on a thread of the library's, as a signal handler would.
    jack_on_shutdown(
        opened, [](void* self) { static_cast<JackPorts*>(self)->serverGone_ = true; }, this);
    std::lock_guard lent(lending_);
    client_ = opened;
    return client_;
}

void JackPorts::disconnect() {
    if (!client_) return;
    std::lock_guard lock(gConnectionsMutex);
    std::lock_guard lent(lending_);
    jack_client_close(client_);
    client_ = nullptr;
    serverGone_ = false;
}

std::optional<std::vector<std::string>> JackPorts::list() { return portsOf(JackPortIsInput); }

std::optional<std::vector<std::string>> JackPorts::listSources() { return portsOf(JackPortIsOutput); }

namespace {

std::vector<std::string> PortsOf(jack_client_t* jack, unsigned long flags) {
    std::vector<std::string> names;
    // All ports of that direction, their type compared here: a type pattern would be compiled into
    // a regular expression at every list, tens of kilobytes of tables.
    if (const char** ports = jack_get_ports(jack, nullptr, nullptr, flags)) {
        for (const char** p = ports; *p; ++p) {
            // Null when the port went away since the list was made.
            const jack_port_t* port = jack_port_by_name(jack, *p);
            const char* type = port ? jack_port_type(port) : nullptr;
            if (type && std::strcmp(type, JACK_DEFAULT_MIDI_TYPE) == 0) names.emplace_back(*p);
        }
        jack_free(static_cast<void*>(ports));
    }
    return names;
}

} // namespace

std::optional<std::vector<std::string>> JackPorts::portsOf(unsigned long flags) {
    jack_client_t* jack = client();
    if (!jack) return std::nullopt;
    return PortsOf(jack, flags);
}

std::optional<std::vector<std::string>> JackPorts::lentPortsOf(unsigned long flags) {
    std::lock_guard lent(lending_);
    if (!client_ || serverGone_) return std::nullopt;
    auto names = PortsOf(client_, flags);
    // A server that went away while listing answered with nothing: JACK is not there, not empty.
    if (serverGone_) return std::nullopt;
    return names;
}

SharedJackPorts::SharedJackPorts(std::string clientName, JackPorts* shared)
    : shared_(shared), own_(std::move(clientName)) {}

std::optional<std::vector<std::string>> SharedJackPorts::list() { return portsOf(JackPortIsInput); }

std::optional<std::vector<std::string>> SharedJackPorts::listSources() { return portsOf(JackPortIsOutput); }

std::optional<std::vector<std::string>> SharedJackPorts::portsOf(unsigned long flags) {
    if (shared_) {
        if (auto names = shared_->lentPortsOf(flags)) {
            own_.disconnect();
            return names;
        }
    }
    return own_.portsOf(flags);
}

} // namespace tambrel
