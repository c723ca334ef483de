// A private PC/SC service for tests and benchmarks: pcscd with vsmartcard's
// virtual reader, and vqrf32-emu as the card in it. The program enters
// network and mount namespaces of its own first (enterSandbox, before any
// thread starts): vpcd listens on every interface and only one pcscd may use
// /run/pcscd. Everything started here is ended by its destructor; pcscd also
// when the program dies, and the card, whose reader is gone, with it.
#pragma once

#include "emu_process.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

namespace vqemu {

// The virtual reader's first slot: its PC/SC name, and where vpcd waits for its card.
inline const std::string kReader = "Virtual PCD 00 00";
inline const std::string kSecondReader = "Virtual PCD 00 01";
inline const std::string kFirstSlot = "127.0.0.1:35963";
inline const std::string kSecondSlot = "127.0.0.1:35964";

// Private network and mount namespaces, loopback up and a fresh /run/pcscd.
// Empty on success, else why not. Call before any thread starts.
std::string enterSandbox();
// What is missing to run these tests (pcscd, the vpcd driver), or nothing.
std::optional<std::string> missingTools();

// pcscd in the foreground with the vpcd driver only; ended when destroyed.
class PcscService {
public:
    PcscService();
    ~PcscService();
    PcscService(const PcscService&) = delete;
    PcscService& operator=(const PcscService&) = delete;
    // True once pcscd runs and lists the virtual reader.
    bool started() const { return started_; }
    // What pcscd wrote, its last lines.
    std::string log() const;

private:
    pid_t pid_ = -1;
    std::string dir_;
    std::string logPath_;
    bool started_ = false;
};

// Whether the named reader holds a card, waiting up to `timeout` for `present`.
bool waitForCard(const std::string& reader, bool present, std::chrono::milliseconds timeout);

// The card: vqrf32-emu connected to a vpcd slot; out of the reader when destroyed.
class VirtualCard {
public:
    explicit VirtualCard(const std::string& cards, const std::string& slot = kFirstSlot,
                         const std::string& reader = kReader);
    ~VirtualCard();
    bool inserted() const { return inserted_; }
    EmuProcess& process() { return *process_; }
    // Takes the card out; true once the reader saw it go.
    bool remove();

private:
    std::unique_ptr<EmuProcess> process_;
    std::string reader_;
    bool inserted_ = false;
};

} // namespace vqemu
