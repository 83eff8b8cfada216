#pragma once

#include <string>

namespace tambrel {

// What a control is called for a person: for a screen reader, its groups from the outside in and
// its own caption ("Oscillator 2, Detune", "Global, VCA Envelope, A", "Memory, Recall, 9"); a
// control without a caption of its own takes the label under it or to its left.
std::string AccessibleNameOf(const std::string& control);

// The innermost part of that name, for a short tip beside a value ("A", "Detune", "Cutoff").
std::string ShortNameOf(const std::string& control);

} // namespace tambrel
