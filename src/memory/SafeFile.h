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

// Which file a path named at one moment and how it stood: a replacement is a new file, and any
// write changes the size or the change time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// How the file named by `path` (its links followed) stands now; none when there is no such file.
std::optional<FileStamp> StampOf(const std::string& path);

// A file as it was read, with what a replacement must keep of it.
struct FileContents {
    std::optional<FileProblem> problem;
    // False only when there was no file at all (and none could be created when asked for).
    bool exists = false;
    std::vector<std::uint8_t> bytes;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    // The file the bytes came from.
    std::optional<FileStamp> stamp;
};

// Reads up to `limit` bytes of a plain file. Anything other than a plain file (a folder, a
// device, a pipe) is a problem, as is a file that exists but cannot be opened or read.
FileContents ReadPlainFile(const std::string& path, IfMissing ifMissing,
                           std::size_t limit = std::numeric_limits<std::size_t>::max());

// The file that `path` names once its symbolic links are followed; it may not exist yet.
std::string FollowLinks(const std::string& path, std::optional<FileProblem>& problem);

// Whether this process's user may write the existing file `path` (the superuser may write any
// file on a writable disk). Its owner's word: a file they made read-only is never replaced.
bool MayWrite(const std::string& path);

// An advisory lock on the folder that holds a file, held from `acquire` until the object goes:
// every panel that replaces a file in that folder takes it first. The folder is locked rather
// than the file, because a replacement puts a new file in the old one's place, and a lock on the
// old one would not stop a panel that opened the new one.
class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Waits a few seconds at most for another panel to finish. A folder that cannot be opened
    // to be locked (one the user may write but not list) is not locked and not a problem.
    std::optional<FileProblem> acquire(const std::string& folder);

private:
    int fd_ = -1;
};

// The folder of `path`: "." for a bare name.
std::string FolderOf(const std::string& path);

// Removes the new files that replacements of `target` left beside it when their process was
// killed ("NAME.new-PID-N"), where the process PID no longer runs. Those of running processes
// may be a replacement under way and stay.
void RemoveLeftovers(const std::string& target);

// The system calls by which a replacement reaches the disk, in its order: the new file is
// flushed, renamed over the old one, and the folder is flushed. Tests put recording ones in place.
struct DiskCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
DiskCalls& ReplacementDiskCalls();

// Puts `bytes` in place of the plain file `target` so that at every moment the file is either
// the old one or the new one, whole, even if the process is killed or the power fails: the new
// file is written beside the old one in the same folder, flushed to the disk, renamed over the old
// one, and the folder is flushed. The new file keeps the old one's permissions and owner.
// `written` gets the stamp of the new file while it still stands in the target's place.
std::optional<FileProblem> ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                                       const FileContents& old, std::optional<FileStamp>& written);

// How replacing a small file of the panel's own as a whole went (a patch file, the session).
struct WholeFileWrite {
    std::optional<FileProblem> problem; // `replaced` set: the file is new, its folder was not flushed
    bool writeProtected = false;        // the file exists and this user may not write it: left as it is
};

// Puts `bytes` in place of the file `path` names, its links followed, as ReplaceFile does; a file
// its owner made read-only is left as it is.
WholeFileWrite ReplaceWholeFile(const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace tambrel
