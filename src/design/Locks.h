#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tambrel {

// The groups of the patch that "Randomize" and "Mutate" can be told to leave alone.
struct LockableGroup {
    std::string_view frame;   // the group frame of the layout
    std::string_view caption; // as the window shows it
};
inline constexpr std::array<LockableGroup, 5> kLockableGroups{{
    {"Frame20", "Global"},
    {"Frame3", "Oscillator #1"},
    {"Frame21", "Oscillator #2"},
    {"Frame22", "Oscillator #3"},
    {"Frame6", "Filter"},
}};

// The outermost group frame that holds `control` (its own name for a group of the window).
std::string OutermostGroupOf(const std::string& control);

// Which of the lockable groups are locked.
class Locks {
public:
    bool locked(std::string_view frame) const;
    void setLocked(std::string_view frame, bool locked);
    bool any() const;
    // Whether `control` lies in a locked group.
    bool holds(const std::string& control) const { return locked(OutermostGroupOf(control)); }

private:
    std::array<bool, kLockableGroups.size()> locked_{};
};

} // namespace tambrel
