#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "memory/PatchRecord.h"

namespace tambrel {

// A patch file: one patch as JSON text that a person can read and compare, with a format name and
// version, the patch's name and the 48 values by their record field names, as the record holds
// them. Fields this panel does not know are ignored, so a later one may add some.
inline constexpr const char* kPatchFormatName = "Tambrel patch";
inline constexpr int kPatchFormatVersion = 1;
inline constexpr std::size_t kPatchFileMaxBytes = 64 * 1024;
inline constexpr const char* kPatchFileSuffix = "tbpatch";

struct Patch {
    PatchRecord record; // the reserved words are not part of a patch and stay zero
    std::string name;
};

// A patch, or why the bytes are not one.
struct PatchRead {
    std::optional<Patch> patch;
    std::string problem;
};

std::string EncodePatch(const Patch& patch);
// Strict: anything but a patch of this format with every value in its control's range is refused
// with what is wrong.
PatchRead DecodePatch(std::span<const std::uint8_t> bytes);

// Reads the patch file at `path`; a file larger than a patch file can be is not read.
PatchRead ReadPatchFile(const std::string& path);
// Writes the patch file at `path` crash-safely: the file there is the old one or the new one,
// whole. Says what went wrong, if anything.
std::optional<std::string> WritePatchFile(const std::string& path, const Patch& patch);

} // namespace tambrel
