// Start-up time and memory of the program: runs `<taplab> --exit-when-shown`
// several times as a child process and reports the median time from the
// start of the child to its main window being shown, and its peak resident
// memory. Run with QT_QPA_PLATFORM=offscreen so that no display is needed.
//
// Usage: startup_bench <path-to-taplab> [runs]
// Exit status 1 when a run fails or a target is missed.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double kTargetMs = 300;
constexpr double kTargetMb = 80;
constexpr int kDefaultRuns = 7;
// A program that does not report within this time has hung.
constexpr int kTimeoutMs = 30000;

struct Run {
    double shownMs; // measured here, from fork to the program's report
    double ownMs;   // what the program reports, from its process start
    double peakMb;
};

std::optional<Run> runOnce(const char* program) {
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(program, program, "--exit-when-shown", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);

    // The program writes one line once its window is up.
    std::string report;
    char buffer[256];
    std::optional<std::chrono::steady_clock::time_point> shown;
    bool hung = false;
    for (;;) {
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, kTimeoutMs) <= 0) {
            hung = true;
            break;
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        report.append(buffer, static_cast<std::size_t>(n));
        if (!shown && report.find('\n') != std::string::npos) shown = std::chrono::steady_clock::now();
    }
    close(out[0]);
    if (hung) kill(child, SIGKILL);

    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || hung || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !shown)
        return std::nullopt;
    double ownMs = -1;
    std::sscanf(report.c_str(), "main window shown after %lf ms", &ownMs);
    return Run{std::chrono::duration<double, std::milli>(*shown - started).count(), ownMs,
               static_cast<double>(usage.ru_maxrss) / 1024.0}; // ru_maxrss is in KiB
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <path-to-taplab> [runs]\n", argv[0]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRuns;

    std::vector<double> shown, own;
    double peakMb = 0;
    for (int i = 0; i < runs; ++i) {
        const auto run = runOnce(argv[1]);
        if (!run) {
            std::fprintf(stderr, "startup_bench: %s --exit-when-shown failed (run %d)\n", argv[1], i + 1);
            return 1;
        }
        shown.push_back(run->shownMs);
        own.push_back(run->ownMs);
        peakMb = std::max(peakMb, run->peakMb);
    }

    const double startMs = median(shown);
    const bool fast = startMs <= kTargetMs;
    const bool small = peakMb <= kTargetMb;
    std::printf("startup: median %.1f ms to the main window over %d runs (min %.1f, max %.1f; "
                "program's own figure %.0f ms), target %.0f ms: %s\n",
                startMs, runs, *std::min_element(shown.begin(), shown.end()),
                *std::max_element(shown.begin(), shown.end()), median(own), kTargetMs,
                fast ? "met" : "MISSED");
    std::printf("startup: peak resident memory %.1f MB, target %.0f MB: %s\n", peakMb, kTargetMb,
                small ? "met" : "MISSED");
    return fast && small ? 0 : 1;
}
