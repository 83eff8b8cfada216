#pragma once

#include <cstdint>
#include <string>

namespace tambrel {

// A packed short message as the bytes that go on the wire, in hex: "B0 17 77".
std::string MessageBytes(std::uint32_t message);

// What a message means to the synthesizer, in the panel's own words: "CC 23 = 119, Oscillator #1
// VCA Envelope A", "Pitch Bend 8192, Filter Cutoff", "Note On 60".
std::string MessageMeaning(std::uint32_t message);

// The panel's name for the parameter behind a controller (status and controller number, or the
// status alone for the Pitch Bend), made from the captions of the window; empty if none.
std::string ParameterName(int status, int controller);

} // namespace tambrel
