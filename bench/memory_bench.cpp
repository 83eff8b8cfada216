// Prints how long a Store press takes, with its save of the bank file flushed to the disk, and a
// Recall press, from the click to the last message handed to the port; beside them the time of a
// plain write and flush of a 21 KB file in the same folder, the least any save that reaches the
// disk can cost there.
//
// Usage: tambrel_memory_bench [FOLDER]   (default: a new folder in the current one, removed after)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Tambrel.h"
#include "memory/BankFile.h"

namespace {

using Clock = std::chrono::steady_clock;

// Notes when the last message reached it.
class StampingPort final : public tambrel::MidiPort {
public:
    bool open(int) override { return true; }
    void send(std::uint32_t) override {
        last = Clock::now();
        ++count;
    }
    void close() override {}
    Clock::time_point last;
    long count = 0;
};

class BenchPlatform final : public tambrel::Platform {
public:
    explicit BenchPlatform(std::string folder) : folder_(std::move(folder)) {}
    void LetPendingEventsRun() override {}
    void SetBusyPointer(bool) override {}
    void EndApplication() override {}
    std::string ApplicationFolder() const override { return folder_; }
    void Sleep(int) override {}
    void ReportProblem(const std::string& message) override { std::fprintf(stderr, "problem: %s\n", message.c_str()); }
    void ReportProblemBeforeEnd(const std::string& message) override { ReportProblem(message); }

private:
    std::string folder_;
};

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void Print(const char* what, std::vector<double> us, const char* extra = "") {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
    std::printf("%-50s median %9.1f us   p90 %9.1f us   max %9.1f us   (%zu runs)%s\n", what, at(0.5), at(0.9),
                us.back(), us.size(), extra);
}

// The floor: the same number of bytes written over a file and flushed, nothing else.
std::vector<double> PlainFsync(const std::string& folder, int runs) {
    const std::string path = folder + "/plain-fsync.bin";
    const std::vector<char> bytes(tambrel::kBankBytes, 1);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<double> us;
    for (int i = 0; i < runs && fd >= 0; ++i) {
        const auto start = Clock::now();
        if (::pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
            break;
        us.push_back(Micros(Clock::now() - start));
    }
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    return us;
}

} // namespace

int main(int argc, char** argv) {
    std::string folder;
    bool own = false;
    if (argc > 1) {
        folder = argv[1];
    } else {
        std::string pattern = "tambrel-memory-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) return 1;
        folder = std::filesystem::absolute(pattern).string();
        own = true;
    }
    std::printf("bank folder: %s\n", folder.c_str());

    StampingPort port;
    BenchPlatform platform(folder);
    tambrel::Tambrel tambrel(port, platform);
    auto& panel = tambrel.panel;
    constexpr int kStores = 100;
    constexpr int kRecalls = 2000;

    Print("plain write + fsync of a 21 KB file (floor)", PlainFsync(folder, kStores));

    std::vector<double> stores;
    for (int i = 0; i < kStores; ++i) {
        panel.slider("sResonance").setValue(i % 128);
        const auto start = Clock::now();
        panel.buttonArray("kMemStore").userClick(i % tambrel::kSlotCount);
        stores.push_back(Micros(Clock::now() - start));
    }
    Print("Store press (capture, save, flush, rename)", stores);

    // Two slots far apart, so that every recall moves many controls.
    panel.buttonArray("kMemStore").userClick(1);
    panel.slider("sA").setValue(100);
    panel.checkBox("cNoise").setValue(1);
    panel.slider("sCutoff").setValue(9000);
    panel.buttonArray("kMemStore").userClick(2);
    std::vector<double> recalls;
    const long before = port.count;
    for (int i = 0; i < kRecalls; ++i) {
        const auto start = Clock::now();
        panel.buttonArray("kMemLoad").userClick(1 + i % 2);
        recalls.push_back(Micros(port.last - start));
    }
    char extra[64];
    std::snprintf(extra, sizeof extra, "   %.1f messages per recall",
                  static_cast<double>(port.count - before) / kRecalls);
    Print("Recall press (click to last message at the port)", recalls, extra);

    if (own) std::filesystem::remove_all(folder);
    return 0;
}
