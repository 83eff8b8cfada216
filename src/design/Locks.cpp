/*
 * Keeps one flag for each lockable group and finds a control's group by climbing the layout's
 * parents to the outermost frame.
 */
#include "design/Locks.h"

#include <algorithm>

#include "panel/Layout.h"

namespace tambrel {

namespace {

int IndexOf(std::string_view frame) {
    for (std::size_t i = 0; i < kLockableGroups.size(); ++i)
        if (kLockableGroups[i].frame == frame) return static_cast<int>(i);
    // A frame outside the table gives -1: locked() then answers false, and setLocked() changes
    // nothing.
    return -1;
}

} // namespace

std::string OutermostGroupOf(const std::string& control) {
    std::string name = control;
    for (auto parent = LayoutOf(name).parent; !parent.empty(); parent = LayoutOf(parent).parent)
        name = parent;
    return name;
}

bool Locks::locked(std::string_view frame) const {
    const int i = IndexOf(frame);
    return i >= 0 && locked_[static_cast<std::size_t>(i)];
}

void Locks::setLocked(std::string_view frame, bool locked) {
    const int i = IndexOf(frame);
    if (i >= 0) locked_[static_cast<std::size_t>(i)] = locked;
}

bool Locks::any() const {
    return std::ranges::any_of(locked_, [](bool l) { return l; });
}

} // namespace tambrel
