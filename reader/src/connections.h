// Open reader handles and the one exchange that every operation makes.
#pragma once

#include "frame.h"
#include "link.h"

#include <map>
#include <memory>
#include <mutex>

namespace vq {

class Connections {
public:
    static Connections& instance();

    // Opens a link to the reader on the port and checks that it answers and
    // speaks our protocol. Returns the handle or a negative VQ_INIT_* code.
    int32_t open(int16_t port, int32_t baud, bool rs485, uint8_t address);
    bool close(int32_t handle);
    bool isOpen(int32_t handle);
    // Closes every handle and forgets the bus address.
    void reset();

    // The RS-485 address that vq_init_485 opens with (vq_set_addr).
    void setBusAddress(uint8_t address);
    uint8_t busAddress();

    // Sends op with payload and waits for the answer. Returns the reader's
    // status; on 0 the answer's payload is in answer (when given).
    int16_t exchange(int32_t handle, Op op, const std::vector<uint8_t>& payload,
                     std::vector<uint8_t>* answer = nullptr);

    // After the reader took a new address or baud rate, the handle follows it.
    void follow(int32_t handle, std::optional<uint8_t> address, std::optional<int32_t> baud);

private:
    struct Connection {
        std::unique_ptr<Link> link;
        uint8_t address;
        int32_t baud;
    };
    static int16_t exchange(Connection& c, Op op, const std::vector<uint8_t>& payload,
                            std::vector<uint8_t>* answer);

    std::mutex mutex_;
    std::map<int32_t, Connection> open_;
    uint8_t busAddress_ = kBroadcastAddress;
    int32_t nextHandle_ = 1;
};

inline constexpr size_t kMaxHandles = 64;

} // namespace vq
