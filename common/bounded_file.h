// Reading a small file whose name came from a user: only a regular file is
// read, never more than a limit, and opening it never waits (a FIFO with no
// writer, a device). No Qt: the tools and the program share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace common {

struct BoundedRead {
    enum class Outcome {
        Read,
        CannotOpen, // missing, not allowed, or not readable
        NotRegular, // a device, a FIFO, a socket or a folder
        TooLarge,   // more than the limit
    };
    Outcome outcome = Outcome::CannotOpen;
    std::vector<std::uint8_t> bytes; // when Read
    std::string error;               // when not: what is wrong, with the path, for a person to read
};

// The whole file when it is regular and holds at most `limit` bytes.
BoundedRead readBoundedFile(const std::string& path, std::size_t limit);

} // namespace common
