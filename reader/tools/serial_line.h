// vqrf32-emu on a pseudo-terminal or a serial device.
#pragma once

#include "../links/serial/serial_port.h"
#include "emu_line.h"

#include <memory>

namespace vqemu {

class SerialLine : public EmuLine {
public:
    // A new pseudo-terminal; its rate is whatever the other side sets.
    static std::unique_ptr<SerialLine> openPty(int32_t baud);
    // A serial device, at the reader's own rate.
    static std::unique_ptr<SerialLine> openDevice(const std::string& path, int32_t baud);
    ~SerialLine() override;

    std::string name() const override { return path_; }
    int fd() const override { return port_.fd(); }
    std::optional<size_t> read(std::span<uint8_t> into) override;
    // A host that reads nothing for a second is not waited for.
    void write(std::span<const uint8_t> bytes) override {
        port_.write(bytes, vq::SerialPort::Clock::now() + std::chrono::seconds(1));
    }
    int32_t baud() const override { return pty_ ? port_.baud() : ownBaud_; }
    void readerBaud(int32_t baud) override;

private:
    SerialLine() = default;
    vq::SerialPort port_;
    std::string path_;
    bool pty_ = false;
    int32_t ownBaud_ = 0;
    int keepOpen_ = -1; // our own hold on the terminal side, so the other side may close and reopen
};

} // namespace vqemu
