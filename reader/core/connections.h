// Open reader handles and the one exchange that every operation makes.
#pragma once

#include "connection_trace.h"
#include "vqproto/frame.h"
#include "vqproto/link.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace vq {

inline constexpr size_t kMaxHandles = 64;
// The port of a reader opened by a device string.
inline constexpr int16_t kDevicePort = -1;

class Connections {
public:
    static Connections& instance();

    // Opens a link to the reader on the port and checks that it answers and
    // speaks our protocol. Returns the handle or a negative VQ_INIT_* code.
    // A plain handle talks to every reader on the line; an RS-485 one to `address`.
    int32_t open(int16_t port, int32_t baud, bool rs485, uint8_t address);
    // The same for a device string (link_table.h), which is port kDevicePort
    // in traces and to a watcher.
    int32_t openDevice(const std::string& device, int32_t baud, bool rs485, uint8_t address);
    // Why the calling thread's last open failed: the device and the cause,
    // "tcp:127.0.0.1:4001: connection refused"; empty after one that succeeded.
    static const std::string& openFailure();
    // An open refused before any link was tried: result, with why for openFailure.
    static int32_t refuseOpen(int32_t result, std::string why);
    static void forgetOpenFailure();
    bool close(int32_t handle);
    bool isOpen(int32_t handle);
    // Closes every handle and forgets the bus address.
    void reset();

    // The RS-485 address that vq_init_485 opens with (vq_set_addr).
    void setBusAddress(uint8_t address);
    uint8_t busAddress();

    // Sends op with payload and waits for the answer. Returns the reader's
    // status; on 0 the answer's payload is in answer (when given). An answer
    // that is not the reply to this request, or of a size the operation
    // never has, is a link failure. Only this handle waits meanwhile.
    int16_t exchange(int32_t handle, Op op, const std::vector<uint8_t>& payload,
                     std::vector<uint8_t>* answer = nullptr);

    // After the reader took a new address, an RS-485 handle follows it.
    void followAddress(int32_t handle, uint8_t address);

private:
    struct Connection {
        explicit Connection(int16_t port) : trace(port) {}
        std::mutex mutex;      // held for a whole exchange on this handle
        ConnectionTrace trace; // outlives the link, which reports to it
        std::unique_ptr<Link> link;
        bool rs485 = false;
        uint8_t address = kBroadcastAddress; // used in RS-485 mode only
        bool closed = false;
        // From a reader of generation 2 on, every request carries the next
        // number and only the answer that repeats it is taken.
        bool sequenced = false;
        uint8_t sequence = 0;
    };
    static int16_t exchange(Connection& c, Op op, const std::vector<uint8_t>& payload,
                            std::vector<uint8_t>* answer);
    static int16_t exchangeOnce(Connection& c, Op op, const std::vector<uint8_t>& payload,
                                std::vector<uint8_t>* answer);
    std::shared_ptr<Connection> find(int32_t handle);
    // open() and openDevice(): the device is null for a port's own, else a name not empty.
    int32_t openLink(int16_t port, const std::string* device, int32_t baud, bool rs485, uint8_t address);
    // openLink() without its account of a failure; c holds what was made of the connection.
    int32_t tryOpen(int16_t port, const std::string* device, int32_t baud, bool rs485, uint8_t address,
                    std::shared_ptr<Connection>& c);
    // The handle open on the device, 0 when none is.
    int32_t holderOf(const std::string& device);

    std::mutex mutex_; // guards the table below, never held during an exchange
    std::map<int32_t, std::shared_ptr<Connection>> open_;
    uint8_t busAddress_ = kBroadcastAddress;
    int32_t nextHandle_ = 1;
};

} // namespace vq
