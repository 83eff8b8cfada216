/*
 * Reduces listed port names to the part that stays the same between starts, and looks ports up by
 * it. A wanted name is trimmed, compared with the names as listed, and only then with the reduced
 * ones, system by system in list order. The reducing helpers return views into their argument, so
 * that text must outlive the result.
 */
#include "midi/PortNames.h"

#include <cctype>

namespace tambrel {

namespace {

// A negative char passed to std::isdigit is undefined behaviour, hence the cast.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The length of the run of digits that ends at `end` (exclusive).
std::size_t DigitsBefore(std::string_view s, std::size_t end) {
    std::size_t n = 0;
    while (n < end && IsDigit(s[end - 1 - n]))
        ++n;
    return n;
}

// "Synth:Synth MIDI 1 24:0" -> "Synth:Synth MIDI 1": the ALSA sequencer's client and port numbers.
std::string_view WithoutAlsaNumbers(std::string_view s) {
    // Parsed from the end: in "Synth 24:0" the port is 1 digit, then comes the colon, the client
    // is 2 digits, then the space, which leaves "Synth". A missing piece returns the name whole,
    // so "Synth 24" keeps its number.
    std::size_t end = s.size();
    const std::size_t port = DigitsBefore(s, end);
    if (port == 0) return s;
    end -= port;
    if (end == 0 || s[end - 1] != ':') return s;
    --end;
    const std::size_t client = DigitsBefore(s, end);
    if (client == 0) return s;
    end -= client;
    if (end == 0 || s[end - 1] != ' ') return s;
    return s.substr(0, end - 1);
}

// "2- USB MIDI 3" at index 3 -> "USB MIDI": the port number that the list appends, and the marker
// that the Windows MIDI system puts before the second and later devices of the same name.
std::string_view WithoutWindowsNumbers(std::string_view s, std::size_t index) {
    // Only the port's own index counts as a suffix: at index 3, "USB MIDI 2" keeps its 2.
    const std::string suffix = " " + std::to_string(index);
    if (s.size() > suffix.size() && s.ends_with(suffix)) s.remove_suffix(suffix.size());
    const std::size_t digits = [&] {
        std::size_t n = 0;
        while (n < s.size() && IsDigit(s[n]))
            ++n;
        return n;
    }();
    // "2- USB MIDI" starts with one digit, so three characters go; a bare "2- " stays, since
    // nothing would be left of it.
    if (digits > 0 && s.substr(digits).starts_with("- ") && s.size() > digits + 2) s.remove_prefix(digits + 2);
    return s;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

template <typename Pred> std::optional<PortRef> FirstPort(const PortLists& lists, Pred matches) {
    for (std::size_t s = 0; s < lists.size(); ++s)
        for (std::size_t i = 0; i < lists[s].ports.size(); ++i)
            if (matches(lists[s], i)) return PortRef{s, i, lists[s].ports[i]};
    return std::nullopt;
}

} // namespace

std::string SeenPortName(MidiSystemKind kind, std::string_view listed, std::size_t index) {
    switch (kind) {
    case MidiSystemKind::AlsaSequencer:
        return std::string(WithoutAlsaNumbers(listed));
    case MidiSystemKind::WindowsMultimedia:
        return std::string(WithoutWindowsNumbers(listed, index));
    case MidiSystemKind::Jack:
    case MidiSystemKind::CoreMidi:
    case MidiSystemKind::Other:
        break;
    }
    return std::string(listed);
}

std::optional<PortRef> FindPort(const PortLists& lists, std::string_view wanted) {
    wanted = Trimmed(wanted);
    if (wanted.empty()) return std::nullopt;
    // Exact names are tried over all systems first, so a full listed name picks its own port even
    // when an earlier one has the same seen name.
    if (auto exact =
            FirstPort(lists, [&](const MidiSystemPorts& sys, std::size_t i) { return sys.ports[i] == wanted; }))
        return exact;
    // Lets a name noted as "Synth:Out 24:0" find the ALSA port now listed as "Synth:Out 28:0".
    const std::string_view bare = WithoutAlsaNumbers(wanted);
    return FirstPort(lists, [&](const MidiSystemPorts& sys, std::size_t i) {
        const std::string seen = SeenPortName(sys.kind, sys.ports[i], i);
        return seen == wanted || seen == bare;
    });
}

bool IsPanelsPort(std::string_view listed, std::string_view clientName) {
    const std::size_t colon = listed.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view client = listed.substr(0, colon);
    if (!client.starts_with(clientName)) return false;
    client.remove_prefix(clientName.size());
    if (client.empty()) return true;
    // For the client name "Panel", "Panel-01:out" matches, while "Panel-:out" and "Panel2:out" do
    // not.
    if (client.front() != '-' || client.size() == 1) return false;
    client.remove_prefix(1);
    for (char c : client)
        if (!IsDigit(c)) return false;
    return true;
}

PortLists WithoutPorts(PortLists lists, const std::function<bool(std::string_view listedName)>& drop) {
    // Calling an empty std::function would throw.
    if (drop)
        for (auto& system : lists)
            std::erase_if(system.ports, [&](const std::string& name) { return drop(name); });
    return lists;
}

std::string SeenPortName(const PortLists& lists, const PortRef& port) {
    if (port.system >= lists.size()) return port.name;
    return SeenPortName(lists[port.system].kind, port.name, port.index);
}

} // namespace tambrel
