/*
 * Sets up the isolated PC/SC world the tests run in. enterSandbox() gives the process its own
 * namespaces and a fresh /run/pcscd. PcscService then starts pcscd configured with the vpcd driver
 * alone, and VirtualCard runs vqrf32-emu on a vpcd slot. Each waiting step polls until a deadline,
 * and each destructor stops what it started.
 */
#include "pcsc_sandbox.h"

#include "../links/pcsc/card_channel.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vqemu {

namespace {

constexpr const char* kPcscd = "/usr/sbin/pcscd";
constexpr const char* kVpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";
constexpr const char* kUsbDrivers = "/usr/lib/pcsc/drivers";

std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out.flush());
}

bool exited(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

std::string enterSandbox() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // Run as root, this call succeeds at once; otherwise a new user namespace is tried, in which
    // the caller becomes uid and gid 0.
    if (unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        // Not root: a user namespace of our own, where we are.
        if (errno != EPERM || unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return failed("unshare of network and mount namespaces (needs root or user namespaces)");
        // The kernel requires setgroups to be denied before an unprivileged process may write
        // gid_map. Each map sends id 0 inside the namespace to the caller's id outside it.
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "cannot map the user into its namespace";
    }
    // Recursive private propagation keeps the mounts below from reaching the host's mount
    // namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("making / private");
    if (mkdir("/run/pcscd", 0755) != 0 && errno != EEXIST) return failed("mkdir /run/pcscd");
    if (mount("tmpfs", "/run/pcscd", "tmpfs", 0, "mode=0755") != 0) return failed("tmpfs on /run/pcscd");
    // The USB reader drivers hidden: this pcscd must not claim the machine's own readers.
    if (DIR* drivers = opendir(kUsbDrivers)) {
        std::string error;
        while (const dirent* entry = readdir(drivers)) {
            const std::string name = entry->d_name;
            // Only names that end in .bundle and are longer than that suffix are covered with an
            // empty read-only tmpfs. A failure does not stop the loop, and the last failure is the
            // one reported.
            if (name.size() <= 7 || name.compare(name.size() - 7, 7, ".bundle") != 0) continue;
            const std::string bundle = std::string(kUsbDrivers) + "/" + name;
            if (mount("tmpfs", bundle.c_str(), "tmpfs", MS_RDONLY, nullptr) != 0)
                error = failed("hiding " + bundle);
        }
        closedir(drivers);
        if (!error.empty()) return error;
    }
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = s >= 0 && ioctl(s, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP), true) &&
                    ioctl(s, SIOCSIFFLAGS, &request) == 0;
    if (s >= 0) close(s);
    if (!up) return failed("bringing the loopback up");
    return {};
}

std::optional<std::string> missingTools() {
    if (access(kPcscd, X_OK) != 0)
        return std::string("pcscd is not installed (scripts/bootstrap installs it)");
    if (access(kVpcdDriver, R_OK) != 0)
        return std::string("vsmartcard-vpcd is not installed (scripts/bootstrap installs it)");
    return std::nullopt;
}

PcscService::PcscService() {
    char pattern[] = "/tmp/taplab-pcscd.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dir_ = pattern;
    const std::string config = dir_ + "/reader.conf.d";
    logPath_ = dir_ + "/pcscd.log";
    mkdir(config.c_str(), 0755);
    writeFile(config + "/vpcd",
              std::string("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x8C7B\nLIBPATH ") +
                  kVpcdDriver + "\nCHANNELID 0x8C7B\n");

    std::vector<std::string> args{kPcscd, "--foreground", "--config", config};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Opened with O_CLOEXEC so the parent's copies do not pass into other programs; dup2 in the
    // child clears that flag on the standard descriptors, so pcscd keeps them.
    const int log = ::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Ends with this process, however it ends (a crashed test included):
        // its namespaces then go too, and the card with them.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, the death signal would never come, so the
        // child stops here instead.
        if (getppid() != parent) _exit(127);
        if (log >= 0) {
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
        }
        if (null >= 0) dup2(null, STDIN_FILENO);
        execv(kPcscd, argv.data());
        _exit(127);
    }
    if (log >= 0) close(log);
    if (null >= 0) close(null);
    if (pid_ < 0) return;

    // Waits up to 15 s, polling every 50 ms. started_ stays false if pcscd exits first or never
    // lists the reader; in the second case pid_ stays set, so the destructor still stops it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!vq::pcscReaders(kReader, false).empty()) {
            started_ = true;
            return;
        }
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

PcscService::~PcscService() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Sends SIGTERM first, then SIGKILL and a blocking wait if pcscd has not exited within 5
        // s.
        if (!exited(pid_, std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    if (!dir_.empty()) {
        std::remove((dir_ + "/reader.conf.d/vpcd").c_str());
        rmdir((dir_ + "/reader.conf.d").c_str());
        std::remove(logPath_.c_str());
        rmdir(dir_.c_str());
    }
}

std::string PcscService::log() const {
    std::ifstream in(logPath_);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    constexpr size_t kShown = 2000;
    // Keeps only the last 2000 characters: a 5000-character log returns characters 3000 to 4999,
    // and an unreadable log gives an empty string.
    return text.size() > kShown ? text.substr(text.size() - kShown) : text;
}

bool waitForCard(const std::string& reader, bool present, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Returns true as soon as the emptiness of the listing disagrees with present, meaning
        // nonempty when waiting for a card. The check runs once even with a zero timeout, then
        // every 20 ms.
        if (vq::pcscReaders(reader, true).empty() != present) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

VirtualCard::VirtualCard(const std::string& cards, const std::string& slot, const std::string& reader)
    : process_(std::make_unique<EmuProcess>(std::vector<std::string>{"--vpcd", slot, "--cards", cards})),
      reader_(reader) {
    // Inserted only if the emulator printed its path and the reader then reported the card within
    // 10 s.
    inserted_ = process_->started() && waitForCard(reader_, true, std::chrono::seconds(10));
}

VirtualCard::~VirtualCard() {
    remove();
}

bool VirtualCard::remove() {
    // A second call finds the process already gone and returns true without waiting.
    if (!process_) return true;
    process_.reset(); // ends vqrf32-emu and waits for it
    return waitForCard(reader_, false, std::chrono::seconds(10));
}

} // namespace vqemu
