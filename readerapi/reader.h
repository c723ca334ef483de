// Typed C++ over the reader-access library. Every dialog reaches the reader
// through this class: it holds the handle, sizes and terminates the buffers of
// the C operations, and returns what they give as values with their status.
// It makes exactly the C calls its methods are named after, with the same
// arguments, so the order and arguments of the calls stay the caller's.
#pragma once

#include "readerapi/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace readerapi {

using Block = std::array<std::uint8_t, 16>;

// Which cards a request wakes: those idle in the field, or halted ones too.
enum class RequestMode : std::uint8_t { IdleOnly = 0, All = 1 };

class Reader {
public:
    // A reader that is not open.
    Reader() = default;
    // Closes the reader if it is open.
    ~Reader();
    Reader(Reader&& other) noexcept;
    Reader& operator=(Reader&& other) noexcept;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    enum class Mode { Plain, Bus };
    // vq_init (plain) or vq_init_485 (RS-485, at the address last given to
    // setBusAddress). The result is a reader whether it opened or not:
    // openResult() tells which.
    static Reader open(std::int16_t port, std::int32_t baud, Mode mode = Mode::Plain);
    // vq_set_addr: the address the next RS-485 open talks to. Its result is not reported.
    static void setBusAddress(std::uint8_t address);

    // The handle while open; after a failed open the library's negative code; 0 when never opened.
    std::int32_t openResult() const { return handle_; }
    // After a failed open, the device and why it failed as the library told
    // it ("tcp:host:4001: connection refused"); else empty.
    const std::string& openFailure() const { return openFailure_; }
    std::int32_t handle() const { return handle_ > 0 ? handle_ : 0; }
    bool isOpen() const { return handle_ > 0; }
    // vq_exit when open; the reader is closed afterwards in any case.
    Status close();

    // The operations below are const: they talk to the reader but do not
    // change which reader this object holds.

    // Port
    Status changeAddress(std::uint8_t address) const;
    Status changeBaud(std::int32_t baud) const;
    // The version text, at most VQ_VERSION_SIZE - 1 characters.
    Result<std::string> version() const;

    // Peripherals
    Status beep(std::uint16_t duration10ms) const;
    Status displayText(std::string_view text) const;
    Status displayMode(std::uint8_t mode) const;
    Status controlMode(std::uint8_t mode) const;
    Status brightness(std::uint8_t level) const;
    Status setTime(std::string_view digits14) const;
    // srd_alleeprom; length bounded by the settings' size.
    Result<std::vector<std::uint8_t>> settings(std::uint8_t offset, std::uint8_t length) const;
    Result<std::vector<std::uint8_t>> readMemory(std::int32_t offset, std::int32_t length) const;
    Status writeMemory(std::int32_t offset, std::span<const std::uint8_t> data) const;
    Result<std::string> readMemoryHex(std::int32_t offset, std::int32_t length) const;
    // vq_swr_eepromhex: the first 2 * length characters of the text are sent.
    Status writeMemoryHex(std::int32_t offset, std::int32_t length, std::string_view digits) const;

    // RF and card requests
    Status configCard(std::uint8_t mode) const;
    Status resetField(std::uint16_t msec) const;
    Result<std::uint16_t> request(RequestMode mode) const;
    Result<std::uint16_t> requestShc1102(RequestMode mode) const;
    Result<std::uint32_t> anticoll() const;
    Result<std::uint32_t> anticoll2() const;
    Result<std::uint8_t> select(std::uint32_t serial) const;
    Result<std::uint8_t> select2(std::uint32_t serial) const;
    Result<std::uint32_t> card(RequestMode mode) const;
    Status halt() const;

    // MIFARE. Key texts are the 12 characters as typed; the library checks them.
    Status loadKey(std::uint8_t keyMode, std::uint8_t sector, std::string_view key12) const;
    Status authenticate(std::uint8_t keyMode, std::uint8_t sector) const;
    Status authenticateWithKey(std::uint8_t keyMode, std::uint8_t block, std::string_view key12) const;
    Status authenticateWithKeyBytes(std::uint8_t keyMode, std::uint8_t block,
                                    const std::array<std::uint8_t, 6>& key) const;
    Result<Block> read(std::uint8_t block) const;
    Result<std::string> readHex(std::uint8_t block) const;
    Status write(std::uint8_t block, const Block& data) const;
    Status writeHex(std::uint8_t block, std::string_view digits32) const;
    Result<std::int32_t> readValue(std::uint8_t block) const;
    Status initValue(std::uint8_t block, std::int32_t value) const;
    Status increment(std::uint8_t block, std::int32_t amount) const;
    Status decrement(std::uint8_t block, std::int32_t amount) const;

    // Contact cards and SAMs. Answers come as hexadecimal digits, cut at
    // twice the length the reader gives. A command is sent as its whole digit
    // pairs (an odd last digit is not sent); more than kMaxCommandBytes of
    // them is refused with VQ_ERR_ARG before any call.
    static constexpr std::size_t kMaxCommandBytes = 255;
    Status setCpu(std::uint8_t slot) const;
    Status setCpuParameters(std::uint8_t slot, std::uint8_t protocol, std::uint8_t etu) const;
    Result<std::string> cpuResetHex() const;
    Result<std::string> cpuApduHex(std::string_view command) const;
    Status cpuDown() const;

    // ISO/IEC 14443-4 cards: the answer to select, commands (the linked form
    // chains long commands and answers), halt; Type B request and attribute.
    Result<std::string> proResetHex() const;
    Result<std::string> proCommandHex(std::string_view command, std::uint8_t timeout) const;
    Result<std::string> proCommandLinkHex(std::string_view command, std::uint8_t timeout,
                                          std::uint8_t frameSize) const;
    Status proHalt() const;
    // vq_request_b: the whole answer buffer of VQ_REQUEST_B_SIZE bytes.
    Result<std::vector<std::uint8_t>> requestB(std::uint8_t afi, std::uint8_t slots, std::uint8_t mode) const;
    Status attrib(const std::array<std::uint8_t, 4>& identifier, std::uint8_t cid) const;

    // SHC1102 cards: blocks of four bytes behind a four-byte password.
    using Word = std::array<std::uint8_t, 4>;
    Status authShc1102(const Word& password) const;
    Result<Word> readShc1102(std::uint8_t block) const;
    Status writeShc1102(std::uint8_t block, const Word& data) const;

    // FM11RF005 cards: serial number and blocks as eight hexadecimal digits.
    Result<std::string> fm11rf005SerialHex() const;
    Result<std::string> readFm11rf005Hex(std::uint8_t address) const;
    Status writeFm11rf005Hex(std::uint8_t address, std::string_view digits8) const;

private:
    explicit Reader(std::int32_t handle) : handle_(handle) {}
    std::int32_t handle_ = 0;
    std::string openFailure_;
};

// Hexadecimal text through the library's hex_a and a_hex: upper-case digits
// for bytes, and the bytes of a text's digits, as many as the text holds
// whole pairs of (a count of digits divided by two, rounded down).
std::string toHex(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> fromHex(std::string_view digits);

} // namespace readerapi
