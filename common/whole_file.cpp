#include "common/whole_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

std::string systemReason() {
    return std::strerror(errno);
}

std::string writtenTo(int fd, std::string_view bytes) {
    return writeAll(fd, bytes) ? std::string() : systemReason();
}

bool sameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A device or a FIFO: written in place. A FIFO nobody reads is not waited
// for: the open fails at once (ENXIO); one with a reader is written to as
// the reader takes it.
std::string writtenInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENXIO ? std::string("no process reads the FIFO") : systemReason();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::string error = writtenTo(fd, bytes);
    if (::close(fd) != 0 && error.empty()) error = systemReason();
    return error;
}

// A new file beside `target`, renamed over it once whole and on disk.
std::string replaced(const std::string& target, std::string_view bytes, const struct stat* existing) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return systemReason();
    }
    if (fd < 0) return systemReason();
    const bool kept = !existing || ::fchmod(fd, existing->st_mode & 07777) == 0;
    const bool written = kept && writeAll(fd, bytes) && ::fsync(fd) == 0;
    std::string error = written ? std::string() : systemReason();
    if (::close(fd) != 0 && error.empty()) error = systemReason();
    if (error.empty() && ::rename(temporary.c_str(), target.c_str()) != 0) error = systemReason();
    if (!error.empty()) ::unlink(temporary.c_str());
    return error;
}

} // namespace

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string writeWholeFile(const std::string& path, std::string_view bytes) {
    if (path == "-") return writtenTo(STDOUT_FILENO, bytes);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return replaced(path, bytes, nullptr);
    // Our own output, wherever it goes: written through the descriptor we
    // have, after what is already there.
    if (sameFile(info, STDOUT_FILENO)) return writtenTo(STDOUT_FILENO, bytes);
    if (sameFile(info, STDERR_FILENO)) return writtenTo(STDERR_FILENO, bytes);
    if (!S_ISREG(info.st_mode)) return writtenInPlace(path, bytes);
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return systemReason();
    const std::string target = resolved;
    std::free(resolved);
    return replaced(target, bytes, &info);
}

} // namespace common
