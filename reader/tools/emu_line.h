// The line vqrf32-emu serves the emulated reader on: a pseudo-terminal, a
// serial device, or a TCP port as a serial device server offers one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vqemu {

class EmuLine {
public:
    virtual ~EmuLine() = default;

    // What the first line of standard output says: a device path, or HOST:PORT.
    virtual std::string name() const = 0;
    // The descriptor to wait on for input.
    virtual int fd() const = 0;
    // Once fd() is readable: the line's bytes that came, 0 when none did (the
    // server took a client, say), nothing when the line is gone for good.
    virtual std::optional<size_t> read(std::span<uint8_t> into) = 0;
    virtual void write(std::span<const uint8_t> bytes) = 0;
    // The rate the bytes cross at, as far as the reader can tell.
    virtual int32_t baud() const = 0;
    // The reader runs at a new rate (switched off and on).
    virtual void readerBaud(int32_t baud) = 0;
    // Ends the connection of a network client, as a dropped link would; false on other lines.
    virtual bool hangUp() { return false; }
};

} // namespace vqemu
