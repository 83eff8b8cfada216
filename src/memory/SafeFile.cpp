#include "memory/SafeFile.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tambrel {

namespace {

std::string Reason(int error) { return std::strerror(error); }

FileProblem Problem(std::string action, const std::string& path, int error) {
    return {std::move(action), path, Reason(error)};
}

// Closes the descriptor when it goes out of scope, unless it was closed on purpose.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing can report a write that failed late (on some network file systems).
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

FileStamp StampFrom(const struct stat& st) {
    auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// The part of a new file's name that follows the target's name: ".new-PID-N".
constexpr std::string_view kNewMark = ".new-";

// The process that made the new file `name` of target `targetName`; 0 when it is not one.
pid_t MakerOf(std::string_view name, std::string_view targetName) {
    if (!name.starts_with(targetName)) return 0;
    name.remove_prefix(targetName.size());
    if (!name.starts_with(kNewMark)) return 0;
    name.remove_prefix(kNewMark.size());
    const auto dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == name.size() || dash > 9) return 0;
    auto digits = [](std::string_view d) {
        for (char c : d)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        return true;
    };
    if (!digits(name.substr(0, dash)) || !digits(name.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, dash))));
}

bool Runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// A new file beside `target` that no one else uses, created with the permissions a new file
// gets in that folder (the process's file-mode mask and the folder's default rules applied).
int CreateBeside(const std::string& target, std::string& name) {
    static unsigned counter = 0;
    const std::string stem =
        FolderOf(target) + "/" + NameOf(target) + std::string(kNewMark) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(++counter);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::optional<FileStamp> StampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return StampFrom(st);
}

bool MayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_); // releases the lock
}

std::optional<FileProblem> FolderLock::acquire(const std::string& folder) {
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return std::nullopt;
    // Not waiting for good: a panel that was stopped in the middle of a save must not freeze this one.
    constexpr auto kPatience = std::chrono::seconds(5);
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) return std::nullopt; // a file system without locks
        if (std::chrono::steady_clock::now() >= giveUp)
            return FileProblem{"lock", folder, "another panel has been saving in it for too long"};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

void RemoveLeftovers(const std::string& target) {
    const std::string folder = FolderOf(target);
    const std::string targetName = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t maker = MakerOf(entry->d_name, targetName);
        if (maker > 0 && maker != ::getpid() && !Runs(maker)) stale.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const auto& name : stale)
        ::unlink((folder + "/" + name).c_str());
}

DiskCalls& ReplacementDiskCalls() {
    static DiskCalls calls{::fsync, ::rename};
    return calls;
}

FileContents ReadPlainFile(const std::string& path, IfMissing ifMissing, std::size_t limit) {
    FileContents file;
    // Not blocking, so that a pipe in the file's place cannot hang the panel before it is turned down.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid() && errno == ENOENT) {
        if (ifMissing == IfMissing::Absent) return file;
        Descriptor created(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
        if (!created.valid()) {
            const int error = errno;
            file.problem = Problem("create", path, error);
            return file;
        }
        file.exists = true;
        struct stat st {};
        if (::fstat(created.get(), &st) == 0) file.stamp = StampFrom(st);
        return file; // new and empty
    }
    file.exists = true;
    if (!fd.valid()) {
        const int error = errno;
        file.problem = Problem("open", path, error);
        return file;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        const int error = errno;
        file.problem = Problem("read", path, error);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.problem = FileProblem{"read", path, S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a plain file"};
        return file;
    }
    file.stamp = StampFrom(st);
    file.mode = st.st_mode & 07777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
    std::uint8_t buffer[16384];
    while (file.bytes.size() < limit) {
        const auto want = std::min(sizeof buffer, limit - file.bytes.size());
        const auto got = ::read(fd.get(), buffer, want);
        if (got < 0) {
            const int error = errno;
            if (error == EINTR) continue;
            file.problem = Problem("read", path, error);
            file.bytes.clear();
            return file;
        }
        if (got == 0) break;
        file.bytes.insert(file.bytes.end(), buffer, buffer + got);
    }
    return file;
}

std::string FollowLinks(const std::string& path, std::optional<FileProblem>& problem) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) {
            const int error = errno;
            if (error != ENOENT) problem = Problem("find", current, error);
            return current; // a file not there yet, or the end of a dangling link
        }
        if (!S_ISLNK(st.st_mode)) return current;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const auto length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            const int error = errno;
            problem = Problem("follow the link", current, error);
            return current;
        }
        target.resize(static_cast<std::size_t>(length));
        current = target.starts_with('/') ? target : FolderOf(current) + "/" + target;
    }
    problem = Problem("follow the link", path, ELOOP);
    return path;
}

std::optional<FileProblem> ReplaceFile(const std::string& target, std::span<const std::uint8_t> bytes,
                                       const FileContents& old, std::optional<FileStamp>& written) {
    written.reset();
    const auto& disk = ReplacementDiskCalls();
    std::string temp;
    Descriptor fd(CreateBeside(target, temp));
    if (!fd.valid()) {
        const int error = errno;
        return Problem("create a new file beside", target, error);
    }

    auto fail = [&](const char* action) {
        const int error = errno;
        if (fd.valid()) fd.close();
        ::unlink(temp.c_str());
        return Problem(action, temp, error);
    };
    if (old.exists) {
        // The owner first: changing it may clear set-id bits that the mode then restores. Only
        // the superuser may give a file away, so an owner that cannot be kept is not a failure.
        if (old.owner != ::geteuid() || old.group != ::getegid())
            if (::fchown(fd.get(), old.owner, old.group) != 0 && errno != EPERM) return fail("set the owner of");
        if (::fchmod(fd.get(), old.mode) != 0) return fail("set the permissions of");
    }
    if (!WriteAll(fd.get(), bytes)) return fail("write");
    if (disk.fsync(fd.get()) != 0) return fail("flush to disk");
    struct stat made {};
    const bool known = ::fstat(fd.get(), &made) == 0;
    if (fd.close() != 0) return fail("write");
    if (disk.rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return Problem("rename the new file over", target, error);
    }
    // The rename changes the new file's change time; its stamp is taken in its place, and only
    // while the file there is still this one.
    if (auto now = StampOf(target); known && now && now->device == made.st_dev && now->inode == made.st_ino)
        written = now;
    // The rename itself lasts only once the folder has reached the disk.
    const std::string folder = FolderOf(target);
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || disk.fsync(dir.get()) != 0) {
        const int error = errno;
        auto problem = Problem("flush the folder", folder, error);
        problem.replaced = true;
        return problem;
    }
    return std::nullopt;
}

WholeFileWrite ReplaceWholeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::optional<FileProblem> problem;
    const std::string target = FollowLinks(path, problem);
    if (problem) return {problem, false};
    const auto old = ReadPlainFile(target, IfMissing::Absent, 0);
    if (old.problem) return {old.problem, false};
    if (old.exists && !MayWrite(target)) return {std::nullopt, true};
    std::optional<FileStamp> written;
    return {ReplaceFile(target, bytes, old, written), false};
}

} // namespace tambrel
