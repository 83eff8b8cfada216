#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "memory/BankFile.h"

namespace tambrel::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder for bank files, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tambrel-bank-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // Give back the rights a test took away, so that everything can be removed.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string path() const { return path_.string(); }
    std::string bank() const { return (path_ / kBankFileName).string(); }
    // The names in the folder, to find files a save left behind.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that differ from their neighbours and from zero, as another tool's data might.
inline Bytes Pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 7 + 1) % 251 + 1);
    return bytes;
}

// Runs `body` in a child process that has given up the superuser's rights (when the tests run
// as root, who may read and write any file), and returns what it printed on `out`. Empty
// `skipped` means it ran.
struct ChildRun {
    std::string out;
    std::string skipped;
};

// The bank in `folder` as the ordinary user's own file with permissions `mode`, in a folder that
// anyone may write, for a body run AsOrdinaryUser. False where the file cannot be given away.
inline bool GiveBankToOrdinaryUser(const TempFolder& folder, mode_t mode) {
    if (::geteuid() == 0 && ::chown(folder.bank().c_str(), 65534, 65534) != 0) return false;
    ::chmod(folder.bank().c_str(), mode);
    ::chmod(folder.path().c_str(), 0777);
    return true;
}

inline ChildRun AsOrdinaryUser(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return {body(), ""};
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {"", "no pipe"};
    const pid_t child = ::fork();
    if (child < 0) return {"", "no fork"};
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string out;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::geteuid() == 0)
            out = "\x01"
                  "cannot give up the superuser's rights";
        else
            out = body();
        const auto written = ::write(pipeFds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (out.starts_with('\x01')) return {"", out.substr(1)};
    return {out, ""};
}

} // namespace tambrel::testing
