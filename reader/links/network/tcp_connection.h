// A TCP connection as a byte stream, each wait bounded by a deadline.
// The connection closes itself when the other end goes; isOpen() says so.
#pragma once

#include "../stream/byte_stream.h"
#include "host_port.h"

namespace vq {

class TcpConnection : public ByteStream {
public:
    TcpConnection() = default;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;
    ~TcpConnection() override;

    // Connects by the deadline; false when refused, unreachable or too slow.
    bool connect(const HostPort& to, Clock::time_point deadline);
    bool isOpen() const { return fd_ >= 0; }
    void close();

    void flushInput(Clock::time_point deadline) override;
    bool write(std::span<const uint8_t> bytes, Clock::time_point deadline) override;
    std::optional<size_t> read(std::span<uint8_t> into, Clock::time_point deadline) override;
    // What has arrived, without waiting: 0 when nothing has, nothing when the connection is gone.
    std::optional<size_t> readAvailable(std::span<uint8_t> into);

private:
    int fd_ = -1;
};

} // namespace vq
