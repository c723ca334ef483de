// A serial line or pseudo-terminal as raw bytes: 8N1, no flow control, any
// baud rate (14400 and 28800 included, which have no classic termios
// constant). Both the serial link and vqrf32-emu use it.
#pragma once

#include "../stream/byte_stream.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vq {

class SerialPort : public ByteStream {
public:
    SerialPort() = default;
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort() override;

    // Opens a device at the baud rate. Exclusive: nobody else may open it
    // (another process or another handle of ours) until it is closed; a port
    // in use gives nothing, as a missing one does.
    static std::optional<SerialPort> open(const std::string& path, int32_t baud);
    // Takes over an open descriptor (a pseudo-terminal's master side) and
    // makes its line raw, leaving the baud rate as it is.
    static std::optional<SerialPort> adopt(int fd);

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();

    bool setBaud(int32_t baud);
    // The rate the line is set to, by whichever side set it last (a
    // pseudo-terminal's two ends share their settings); 0 when unknown.
    int32_t baud() const;

    void flushInput(Clock::time_point deadline) override;
    bool write(std::span<const uint8_t> bytes, Clock::time_point deadline) override;
    // Nothing when the line is gone (a pseudo-terminal whose other side closed).
    std::optional<size_t> read(std::span<uint8_t> into, Clock::time_point deadline) override;

private:
    explicit SerialPort(int fd) : fd_(fd) {}
    int fd_ = -1;
};

} // namespace vq
