#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "memory/SafeFile.h"

namespace tambrel {

// How a control's state becomes the number kept in its record field.
enum class Stored {
    Inverted,   // 127 minus the slider's value: the twenty vertical envelope sliders
    Direct,     // the slider's value
    CheckBox,   // the check box's value as it stands
    NoteOffset, // the numeric value of the Note Offset text, rounded to 16 bits
    Reserved,   // no control: carried unchanged between file and memory
};

inline constexpr std::size_t kPatchFieldCount = 52;
inline constexpr std::size_t kPatchRecordBytes = 2 * kPatchFieldCount;

// One 16-bit field of the record.
struct PatchField {
    std::string_view control; // the control it mirrors; empty for a reserved word
    Stored rule = Stored::Reserved;
    std::size_t offset = 0; // in bytes, from the start of the record

    // The field's own name is the control's name without its kind letter ("sA1" keeps "A1").
    std::string_view field() const { return rule == Stored::Reserved ? "Reserved" : control.substr(1); }
};

namespace detail {

// A run of consecutive fields that share one rule, the controls named in record order.
struct FieldRun {
    Stored rule;
    std::string_view controls; // separated by blanks; "-" for a reserved word
};

consteval std::array<PatchField, kPatchFieldCount> LayOut(std::span<const FieldRun> runs) {
    std::array<PatchField, kPatchFieldCount> fields{};
    std::size_t n = 0;
    for (const auto& run : runs) {
        std::string_view rest = run.controls;
        while (!rest.empty()) {
            const auto end = rest.find(' ');
            const auto name = rest.substr(0, end);
            if (n == kPatchFieldCount) throw "more fields than the record holds";
            fields[n] = {run.rule == Stored::Reserved ? std::string_view{} : name, run.rule, 2 * n};
            ++n;
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
    }
    if (n != kPatchFieldCount) throw "fewer fields than the record holds";
    return fields;
}

// The record in its file order. Inside a waveform group the order is Saw, Triangle, Square,
// Noise, although the panel shows Triangle first.
inline constexpr FieldRun kRecordShape[] = {
    {Stored::Inverted, "sA sD sS sR sA1 sD1 sS1 sR1 sA2 sD2 sS2 sR2 sA3 sD3 sS3 sR3"},
    {Stored::NoteOffset, "tNoteOffset"},
    {Stored::Direct, "sDetune2 sDetune3 sResonance sCutoff"},
    {Stored::CheckBox, "cLP cHP cBP cSaw cTri cSquare cNoise cSaw1 cTri1 cSquare1 cNoise1 "
                       "cSaw2 cTri2 cSquare2 cNoise2 cSaw3 cTri3 cSquare3 cNoise3"},
    {Stored::Reserved, "- - - -"},
    {Stored::Inverted, "sFA sFD sFS sFR"},
    {Stored::Direct, "sFDepth"},
    {Stored::CheckBox, "cReverse"},
    {Stored::Direct, "sVolume"},
    {Stored::CheckBox, "cHold"},
};

} // namespace detail

// Every field of a patch memory, in record order: field, offset, control and stored-number rule.
inline constexpr std::array<PatchField, kPatchFieldCount> kPatchRecordLayout = detail::LayOut(detail::kRecordShape);

// The row of the field that mirrors `control`; throws std::out_of_range for any other name.
const PatchField& PatchFieldOf(std::string_view control);

// One patch memory: 52 signed 16-bit words, 104 bytes on file.
struct PatchRecord {
    std::array<std::int16_t, kPatchFieldCount> words{};

    std::int16_t& operator[](const PatchField& f) { return words[f.offset / 2]; }
    std::int16_t operator[](const PatchField& f) const { return words[f.offset / 2]; }
    friend bool operator==(const PatchRecord&, const PatchRecord&) = default;
};

inline constexpr int kSlotCount = 21;

// The bank of patch memories, slots 0 to 20, all zero when the process starts.
struct Memory {
    std::array<PatchRecord, kSlotCount> records{}; // slot i at index i
    PatchRecord& operator()(int index) { return records.at(static_cast<std::size_t>(index)); }
    const PatchRecord& operator()(int index) const { return records.at(static_cast<std::size_t>(index)); }

    // Set when the bank file exists but could not be read: these slots are not the patches it
    // holds, so a save must not write them over the file. Says why it could not be read.
    std::string unreadBank;

    // The bank is shared ground: other panels may store into the same file. A save writes only
    // the slots this panel stored since it last read them, and takes every other slot from the
    // file as it is then.
    std::array<bool, kSlotCount> storedSinceRead{};
    // How the file stood when the slots were last read from it or written to it; none when
    // there was no file. A file that stands otherwise now holds other panels' stores.
    std::optional<FileStamp> seen;
};

} // namespace tambrel
