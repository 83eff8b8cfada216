#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tambrel {

// What went wrong with a file: what could not be done to which file, and the system's reason.
struct FileProblem {
    std::string action; // "read", "create", "write", "flush", "rename" ...
    std::string path;
    std::string reason;
    // True when the new file is already in place, only its folder could not be flushed.
    bool replaced = false;
};

enum class IfMissing { Absent, CreateEmpty };

// A file as it was read, with what a replacement must keep of it.
struct FileContents {
    std::optional<FileProblem> problem;
    // False only when there was no file at all (and none could be created when asked for).
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

// Reads up to `limit` bytes of a plain file. Anything other than a plain file (a folder, a
// device, a pipe) is a problem, as is a file that exists but cannot be opened or read.
FileContents ReadPlainFile(const std::string& path, IfMissing ifMissing,
                           std::size_t limit = std::numeric_limits<std::size_t>::max());

// The file that `path` names once its symbolic links are followed; it may not exist yet.
std::string FollowLinks(const std::string& path, std::optional<FileProblem>& problem);

// Puts `bytes` in place of the plain file `target` so that at every moment the file is either
// the old one or the new one, whole, even if the process is killed or the power fails: the new
// file is written beside the old one in the same folder, flushed to the disk, renamed over the old
// one, and the folder is flushed. The new file keeps the old one's permissions and owner.
std::optional<FileProblem> ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                                       const FileContents& old);

} // namespace tambrel
