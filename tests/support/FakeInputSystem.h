#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "midi/InputReceiver.h"
#include "midi/InputSystem.h"

namespace tambrel::testing {

// MIDI systems whose sources a test sets, and whose open source plays what the test sends into it
// through the real receiver, as a MIDI library's input thread would (nothing passes straight
// through: there is no JACK cycle).
class FakeInputSystem final : public InputSystem {
public:
    explicit FakeInputSystem(InputReceiver& receiver) : receiver_(receiver) {}

    PortLists listSources() override {
        ++listings;
        return lists;
    }
    bool openSource(const PortRef& source) override {
        closeSource();
        if (source.system >= lists.size()) return false;
        const auto& names = lists[source.system].ports;
        if (std::find(names.begin(), names.end(), source.name) == names.end()) return false;
        receiver_.restart();
        open = source;
        opened.push_back(source.name);
        return true;
    }
    void closeSource() override {
        if (open) ++closes;
        open.reset();
    }
    bool sourceAlive() const override { return alive; }

    // One packet from the open source; nothing when none is open.
    void play(std::vector<std::uint8_t> packet) {
        if (open) receiver_.receive(std::span<const std::uint8_t>(packet), 0, std::nullopt, nullptr);
    }

    PortLists lists;
    std::optional<PortRef> open;
    std::vector<std::string> opened;
    int closes = 0;
    int listings = 0;
    bool alive = true;

private:
    InputReceiver& receiver_;
};

} // namespace tambrel::testing
