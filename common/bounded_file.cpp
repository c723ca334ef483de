#include "common/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace common {

namespace {

BoundedRead refused(BoundedRead::Outcome outcome, std::string error) {
    BoundedRead read;
    read.outcome = outcome;
    read.error = std::move(error);
    return read;
}

std::string sizeText(std::size_t limit) {
    return limit % 1024 == 0 ? std::to_string(limit / 1024) + " KiB" : std::to_string(limit) + " bytes";
}

} // namespace

BoundedRead readBoundedFile(const std::string& path, std::size_t limit) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return refused(BoundedRead::Outcome::CannotOpen, "cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    BoundedRead read;
    if (::fstat(fd, &info) != 0) {
        read = refused(BoundedRead::Outcome::CannotOpen, "cannot read " + path + ": " + std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        read = refused(BoundedRead::Outcome::NotRegular, path + " is not a regular file");
    } else if (static_cast<std::size_t>(info.st_size) > limit) {
        read = refused(BoundedRead::Outcome::TooLarge, path + " is larger than " + sizeText(limit));
    } else {
        // The size may change under us: one byte more than allowed tells.
        read.outcome = BoundedRead::Outcome::Read;
        read.bytes.resize(limit + 1);
        std::size_t got = 0;
        while (got < read.bytes.size()) {
            const ssize_t n = ::read(fd, read.bytes.data() + got, read.bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                read = refused(BoundedRead::Outcome::CannotOpen,
                               "cannot read " + path + ": " + std::strerror(errno));
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (read.outcome == BoundedRead::Outcome::Read) {
            read.bytes.resize(got);
            if (got > limit)
                read = refused(BoundedRead::Outcome::TooLarge, path + " is larger than " + sizeText(limit));
        }
    }
    ::close(fd);
    return read;
}

} // namespace common
