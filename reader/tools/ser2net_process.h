// Debian's ser2net as a child process, for tests and benchmarks: a serial
// device server on 127.0.0.1 in front of one device (a pseudo-terminal of
// vqrf32-emu), raw TCP or RFC 2217. Destroying it ends the server and waits
// for it, whatever happened meanwhile; its configuration file goes with it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vqemu {

class Ser2netProcess {
public:
    enum class Mode { Raw, Rfc2217 };

    // Starts ser2net serving the device at 127.0.0.1:port, its line at the
    // baud rate (8N1, until an RFC 2217 client sets another), and waits until it listens.
    Ser2netProcess(const std::string& device, uint16_t port, Mode mode, int32_t baud);
    ~Ser2netProcess();
    Ser2netProcess(const Ser2netProcess&) = delete;
    Ser2netProcess& operator=(const Ser2netProcess&) = delete;

    // True when it listens; otherwise error() says why (ser2net not installed, say).
    bool started() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The device string the library opens it by: tcp:127.0.0.1:PORT or rfc2217:127.0.0.1:PORT.
    std::string deviceString() const;

    // A loopback port nothing listens at now.
    static uint16_t freePort();

private:
    void stop();

    pid_t pid_ = -1;
    uint16_t port_;
    Mode mode_;
    std::string folder_; // holds the configuration and the pid file
    std::string error_;
};

} // namespace vqemu
