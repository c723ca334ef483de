// vqrf32-emu as a child process, for tests and benchmarks. Destroying it
// ends the program and waits for it, whatever happened meanwhile, so that no
// emulator and no pseudo-terminal outlives its user.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vqemu {

class EmuProcess {
public:
    // Starts vqrf32-emu with these options and waits for the path it prints.
    explicit EmuProcess(const std::vector<std::string>& options);
    ~EmuProcess();
    EmuProcess(const EmuProcess&) = delete;
    EmuProcess& operator=(const EmuProcess&) = delete;

    // True when it runs and gave its path.
    bool started() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // A command on its standard input (see vqrf32-emu --help); true once it acknowledged it.
    bool command(const std::string& name);
    // A line on its standard input and the line it acknowledges it with.
    std::optional<std::string> send(const std::string& line);
    bool signal(int sig) const;
    // Waits for it to end on its own; true when it has.
    bool waitForExit(std::chrono::milliseconds timeout);

private:
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    bool exited_ = false;
    int in_ = -1;  // its standard input
    int out_ = -1; // its standard output
    std::string pending_;
    std::string path_;
};

} // namespace vqemu
