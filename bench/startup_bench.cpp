// Start-up of the panel beside the floor (a bare Qt window with a MIDI output, built from
// bare_window.cpp): the time from fork to the window being mapped on the X display, and the
// resident memory (anonymous plus file pages) 2 s later. Prints figures and ratios; asserts
// nothing. Needs an X display ($DISPLAY, e.g. Xvfb); a running JACK server makes the MIDI
// connection part of the figure, as on a musician's machine.
//
// Usage: tambrel_startup_bench [RUNS] [PANEL_BINARY] [FLOOR_BINARY]
#include <xcb/xcb.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    double mappedMs = -1;
    double residentMb = -1;
};

// Anonymous plus file pages of a process, in MB.
double ResidentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    double kb = 0, total = 0;
    while (status >> key) {
        if (key == "RssAnon:" || key == "RssFile:") {
            status >> kb;
            total += kb;
        }
        status.ignore(1 << 12, '\n');
    }
    return total / 1024.0;
}

Sample RunOnce(xcb_connection_t* x, xcb_window_t root, const fs::path& binary) {
    // A clean folder of its own, so the panel starts without a bank and leaves none behind.
    const fs::path dir = fs::temp_directory_path() / ("tambrel-startup-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path exe = dir / binary.filename();
    fs::copy_file(binary, exe, fs::copy_options::overwrite_existing);

    const auto forked = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        chdir(dir.c_str());
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Sample sample;
    const auto deadline = forked + std::chrono::seconds(10);
    while (Clock::now() < deadline && sample.mappedMs < 0) {
        xcb_generic_event_t* event = xcb_poll_for_event(x);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            if (map->event == root && !map->override_redirect)
                sample.mappedMs = std::chrono::duration<double, std::milli>(Clock::now() - forked).count();
        }
        free(event);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    sample.residentMb = ResidentMb(pid);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    while (xcb_generic_event_t* event = xcb_poll_for_event(x))
        free(event);
    fs::remove_all(dir);
    // The JACK server takes a moment to let go of a client that has gone; a client opened
    // meanwhile waits for it, which is no part of a start.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return sample;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    const fs::path panel = argc > 2 ? fs::path(argv[2]) : here / "tambrel";
    const fs::path floor = argc > 3 ? fs::path(argv[3]) : here / "tambrel_bare_window";

    int screenNumber = 0;
    xcb_connection_t* x = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "no X display: run under Xvfb (DISPLAY)\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<double> panelMs, floorMs, panelMb, floorMb;
    for (int i = 0; i < runs; ++i) { // alternating, so both see the same machine
        const Sample f = RunOnce(x, root, floor);
        const Sample p = RunOnce(x, root, panel);
        floorMs.push_back(f.mappedMs);
        floorMb.push_back(f.residentMb);
        panelMs.push_back(p.mappedMs);
        panelMb.push_back(p.residentMb);
    }
    const double pm = Median(panelMs), fm = Median(floorMs), pr = Median(panelMb), fr = Median(floorMb);
    std::printf("start-up, median of %d runs each, JACK server %s\n", runs,
                std::getenv("JACK_DEFAULT_SERVER") ? std::getenv("JACK_DEFAULT_SERVER") : "(default)");
    std::printf("%-28s %10s %10s %8s\n", "", "panel", "floor", "ratio");
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "fork to window mapped (ms)", pm, fm, fm > 0 ? pm / fm : 0);
    std::printf("%-28s %10.1f %10.1f %8.2f\n", "anon + file memory (MB)", pr, fr, fr > 0 ? pr / fr : 0);
    xcb_disconnect(x);
    return 0;
}
