// taplab-run on a fixture of 1, 4 and 16 readers, each a vqrf32-emu on a
// pseudo-terminal at 115200 baud that keeps to its line's wire time, running
// a script of a card request, an authentication and four block reads. Each
// reader is bound by its own line: the steps per second of all of them
// together should grow with their number, and taplab-run's CPU time per step
// should not. Goals: steps/s of N readers at least 0.9 x N x one reader's,
// and CPU time per step at most 1.5 x one reader's.
#include "emu_process.h"
#include "engines/command_file.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPasses = 100;
constexpr int kStepsPerPass = 6;

struct Run {
    long long steps = 0;
    double seconds = 0;
    double cpuSeconds = 0; // taplab-run's, user and system
    double stepsPerSecond() const { return static_cast<double>(steps) / seconds; }
    double cpuMicrosecondsPerStep() const { return cpuSeconds * 1e6 / static_cast<double>(steps); }
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs taplab-run on `readers` emulators; its result lines are counted as they come.
std::optional<Run> measure(int readers, const std::string& script) {
    std::vector<std::unique_ptr<vqemu::EmuProcess>> emulators;
    for (int i = 0; i < readers; ++i) {
        emulators.push_back(std::make_unique<vqemu::EmuProcess>(
            std::vector<std::string>{"--pty", "--baud", "115200", "--cards", "m1"}));
        if (!emulators.back()->started()) return std::nullopt;
        setenv(("VQRF32_COM" + std::to_string(i + 1)).c_str(), emulators.back()->path().c_str(), 1);
    }
    const std::string ports = readers == 1 ? "COM1" : "COM1-COM" + std::to_string(readers);
    int out[2];
    if (pipe(out) != 0) return std::nullopt;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string passes = std::to_string(kPasses);
        execl(TAPLAB_RUN, TAPLAB_RUN, script.c_str(), "--port", ports.c_str(), "--baud", "115200", "--passes",
              passes.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    Run run;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) continue; // interrupted
        for (ssize_t i = 0; i < n; ++i)
            run.steps += buffer[i] == '\n' ? 1 : 0;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!passed || run.steps != static_cast<long long>(readers) * kPasses * kStepsPerPass) {
        std::printf("%d readers: exit status %d, %lld of %d steps\n", readers, status, run.steps,
                    readers * kPasses * kStepsPerPass);
        return std::nullopt;
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    engines::OperationScript script;
    using engines::ScriptOperation;
    script.append(ScriptOperation::plain(engines::OperationKind::FindCard));
    script.append(ScriptOperation::authentication(0, 1));
    for (std::uint8_t block = 4; block < 8; ++block)
        script.append(ScriptOperation::read(block));
    const QString file = dir.filePath(QStringLiteral("fixture.cmd"));
    if (!engines::writeCommandFile(file, script)) return 1;

    std::printf("%-8s %8s %9s %9s %12s %14s\n", "readers", "steps", "time s", "steps/s", "x one's",
                "CPU us/step");
    std::optional<Run> one;
    bool met = true;
    for (const int readers : {1, 4, 16}) {
        const auto run = measure(readers, file.toStdString());
        if (!run) return 1;
        if (!one) one = run;
        const double scale = run->stepsPerSecond() / one->stepsPerSecond();
        const double cpu = run->cpuMicrosecondsPerStep() / one->cpuMicrosecondsPerStep();
        std::printf("%-8d %8lld %9.2f %9.0f %12.2f %14.0f\n", readers, run->steps, run->seconds,
                    run->stepsPerSecond(), scale, run->cpuMicrosecondsPerStep());
        met = met && scale >= 0.9 * readers && cpu <= 1.5;
    }
    std::printf("goals (steps/s at least 0.9 x N x one reader's, CPU per step at most 1.5 x one's): %s\n",
                met ? "met" : "missed");
    return met ? 0 : 1;
}
