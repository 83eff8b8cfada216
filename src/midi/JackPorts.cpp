#include "midi/JackPorts.h"

#include <jack/jack.h>
#include <jack/midiport.h>

namespace tambrel {

namespace {
void Quiet(const char*) {}
} // namespace

JackPorts::JackPorts(std::string clientName) : clientName_(std::move(clientName)) {}

JackPorts::~JackPorts() { disconnect(); }

void JackPorts::QuietenLibrary() {
    jack_set_error_function(&Quiet);
    jack_set_info_function(&Quiet);
}

bool JackPorts::connect() {
    jack_status_t status{};
    client_ = jack_client_open(clientName_.c_str(), JackNoStartServer, &status);
    if (!client_) return false;
    serverGone_ = false;
    jack_on_shutdown(
        client_, [](void* self) { static_cast<JackPorts*>(self)->serverGone_ = true; }, this);
    return true;
}

void JackPorts::disconnect() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
}

std::optional<std::vector<std::string>> JackPorts::list() {
    if (client_ && serverGone_) disconnect();
    if (!client_ && !connect()) return std::nullopt;
    std::vector<std::string> names;
    if (const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
        for (const char** p = ports; *p; ++p)
            names.emplace_back(*p);
        jack_free(static_cast<void*>(ports));
    }
    return names;
}

} // namespace tambrel
