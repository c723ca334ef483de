#include "ser2net_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vqemu {

namespace {

using namespace std::chrono_literals;

// Debian installs it in /usr/sbin, which a user's PATH may not hold.
std::string findSer2net() {
    // The sbin folders are searched after the user's PATH, and the first executable found wins.
    // Empty entries, such as the middle of "/bin::/usr/bin", are skipped.
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/sbin:/usr/local/sbin:/sbin";
    size_t from = 0;
    while (from <= path.size()) {
        size_t to = path.find(':', from);
        if (to == std::string::npos) to = path.size();
        const auto candidate = std::filesystem::path(path.substr(from, to - from)) / "ser2net";
        if (to > from && access(candidate.c_str(), X_OK) == 0) return candidate.string();
        from = to + 1;
    }
    return {};
}

// Whether something listens at 127.0.0.1:port, from the kernel's table, so
// that asking does not take a connection from the server.
bool listening(uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[32];
    std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        char local[64], remote[64];
        unsigned state = 0;
        if (std::sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) == 3 &&
            std::string(local) == wanted && state == 0x0A)
            return true;
    }
    return false;
}

} // namespace

Ser2netProcess::Ser2netProcess(const std::string& device, uint16_t port, Mode mode, int32_t baud)
    : port_(port), mode_(mode) {
    const std::string program = findSer2net();
    if (program.empty()) {
        error_ = "ser2net is not installed (scripts/bootstrap installs it)";
        return;
    }
    char folder[] = "/tmp/vqrf32-ser2net.XXXXXX";
    if (!mkdtemp(folder)) {
        error_ = "no temporary folder for ser2net's configuration";
        return;
    }
    folder_ = folder;
    const std::string config = folder_ + "/ser2net.yaml";
    {
        std::ofstream out(config);
        // kickolduser lets a new client take the line from the one already connected, and the
        // serial side runs at the given rate with 8N1.
        out << "connection: &reader\n"
            << "  accepter: " << (mode == Mode::Rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") << "127.0.0.1,"
            << port << "\n"
            << "  connector: serialdev," << device << "," << baud << "n81,local\n"
            << "  options:\n"
            << "    kickolduser: true\n"
            << "    chardelay: false\n";
    }
    // In the foreground (-n), without UUCP lock files (-u), its pid file kept in our folder.
    std::vector<std::string> args{program, "-n", "-u", "-c", config, "-P", folder_ + "/ser2net.pid"};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What it says goes to a log in our folder, told when it fails.
    const std::string log = folder_ + "/ser2net.log";
    // In the child, stdout opens the log file and stderr is made a copy of it, so both streams
    // land in one file.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid_ < 0) {
        error_ = "ser2net did not start";
        return;
    }
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Polls every 10 ms for up to 10 s. A server that exits meanwhile puts its whole log in the
    // error, while one still running at the deadline keeps pid_, so the destructor stops it.
    while (!listening(port)) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            std::ifstream said(log);
            error_ = "ser2net ended at once: " + std::string(std::istreambuf_iterator<char>(said), {});
            return;
        }
        if (std::chrono::steady_clock::now() > end) {
            error_ = "ser2net does not listen at 127.0.0.1:" + std::to_string(port);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
}

Ser2netProcess::~Ser2netProcess() {
    stop();
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void Ser2netProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Reaps the child if it ends within 5 s of SIGTERM, else kills it and waits. pid_ is cleared
    // so a second call does nothing.
    while (waitpid(pid_, nullptr, WNOHANG) != pid_) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
}

std::string Ser2netProcess::deviceString() const {
    return (mode_ == Mode::Rfc2217 ? "rfc2217:127.0.0.1:" : "tcp:127.0.0.1:") + std::to_string(port_);
}

uint16_t Ser2netProcess::freePort() {
    // Binding to port 0 lets the kernel pick a free loopback port, which getsockname reads back
    // before the socket closes; the result is 0 when any step fails.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) close(fd);
    return port;
}

} // namespace vqemu
