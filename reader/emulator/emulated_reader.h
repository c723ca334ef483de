// The emulated reader: takes request frames, answers like the hardware.
#pragma once

#include "cpu_seats.h"
#include "field.h"
#include "vqemu/control.h"
#include "vqproto/frame.h"
#include "vqproto/key_memory.h"
#include "vqrf32.h"

#include <array>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vqemu {

inline constexpr size_t kBeepLogLimit = 1024;

class EmulatedReader {
public:
    EmulatedReader();

    // One frame in at the host's baud rate; the answer out, or nothing when
    // the reader stays silent (garbage, another address, another baud rate).
    std::vector<uint8_t> receive(std::span<const uint8_t> frame, int32_t baud);

    // Factory state: settings, keys, memory, display; the field is not touched.
    void factoryReset();
    // The field VQRF32_EMU_CARDS names; what cannot be used goes to fieldConfigErrors.
    void loadFieldFromEnvironment();
    // The field and seats a configuration names (VQRF32_EMU_CARDS syntax):
    // the field is emptied first, seats not named keep their cards.
    void loadConfig(std::string_view config, std::string& errors);
    ReaderState state() const;
    // The card in a contact seat or SAM slot, by its answer to reset (empty: no card).
    bool setSeatCard(uint8_t seat, std::vector<uint8_t> answerToReset);
    // A settings byte as if the reader had stored it, in range or not.
    bool setSetting(size_t offset, uint8_t value);
    // Switched off and on: a baud rate changed since takes effect, the RF
    // field restarts; memory, keys, address and settings are kept.
    void powerCycle();
    // Runs at this rate and answers only frames sent at it (0: answers at
    // every rate, as a reader alone on its line may be allowed to).
    void listenAt(int32_t baud);
    void setAddress(uint8_t address) { address_ = address; }
    // Set 0-2, sector 0-63; nothing outside them.
    std::optional<Key> key(int set, bool keyB, int sector) const { return keys_.key(set, keyB, sector); }

    std::mutex mutex; // held by receive() and by every control call
    Field field;
    // The protocol generation it speaks: 1 knows no sequenced frames and
    // stays silent on them, as a reader of that generation does; one the
    // library does not know makes vq_init refuse it.
    uint8_t generation = vq::kProtocolGeneration;
    // Answers no frame at all, as a reader whose cable came loose.
    bool silent = false;
    std::string fieldConfigErrors;

private:
    vq::Response handle(const vq::Request& r);
    int16_t handleCardOp(vq::Op op, vq::PayloadReader& in, vq::PayloadWriter& out);
    int16_t cardMemoryOp(Card& card, vq::Op op, uint8_t block, int32_t value, Block& data,
                         vq::PayloadWriter& out);
    // Contact cards, SAMs, ISO/IEC 14443-4 and Type B cards (smart_card_ops.cpp).
    int16_t handleSmartCardOp(vq::Op op, vq::PayloadReader& in, vq::PayloadWriter& out);
    // The selected card, activated for ISO/IEC 14443-4 commands, or null with the reason.
    ProtocolCard* activeProtocolCard(Status& why);
    // SHC1102 and FM11RF005 operations (word_card_ops.cpp).
    int16_t handleWordCardOp(vq::Op op, vq::PayloadReader& in, vq::PayloadWriter& out);

    std::string version_;
    std::vector<uint16_t> beeps_;
    std::string displayText_;
    std::array<uint8_t, VQ_SETTINGS_SIZE> settings_{}; // 0 display control, 1 format, 2 brightness
    std::string clock_;
    std::vector<uint8_t> eeprom_;
    vq::KeyMemory keys_;
    uint8_t rfMode_ = 0x41;
    bool rfOn_ = true;
    uint8_t address_ = 1;
    CpuSeats seats_;
    BlockExchange lastBlockExchange_;
    int32_t baud_ = 115200;     // the rate it runs at
    int32_t nextBaud_ = 115200; // the rate from the next power-on
    bool ownRateOnly_ = false;
};

// The process's emulated reader, created on first use with the field that
// VQRF32_EMU_CARDS names.
EmulatedReader& emulatedReader();

} // namespace vqemu
