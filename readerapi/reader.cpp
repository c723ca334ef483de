#include "readerapi/reader.h"

#include "vqrf32.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace readerapi {

namespace {

// Output buffers are sized here, once, and always end in a terminator that
// the library cannot overwrite: a text is read up to it, never past it.
template <std::size_t N> std::string textOf(std::array<char, N>& buffer) {
    buffer.back() = '\0';
    return std::string(buffer.data(), strnlen(buffer.data(), N));
}

std::string textOf(std::vector<char>& buffer) {
    buffer.back() = '\0';
    return std::string(buffer.data(), strnlen(buffer.data(), buffer.size()));
}

template <class T, class F> Result<T> fetch(F call) {
    T value{};
    const Status status = call(&value);
    if (status != VQ_OK) return Result<T>::failure(status);
    return value;
}

// An answer of `length` bytes as hexadecimal text, from an operation that
// writes the length and the digits.
template <class F> Result<std::string> answerOf(F call) {
    std::uint8_t length = 0;
    std::array<char, VQ_ANSWER_HEX_SIZE> text{};
    if (const Status status = call(&length, text.data())) return Result<std::string>::failure(status);
    return textOf(text).substr(0, 2 * std::size_t{length});
}

// A command of whole digit pairs and its answer; a command the byte count
// cannot carry is refused before any call.
template <class F> Result<std::string> commandOf(std::string_view command, F call) {
    const std::size_t count = command.size() / 2;
    if (count > Reader::kMaxCommandBytes) return Result<std::string>::failure(VQ_ERR_ARG);
    const std::string digits(command.substr(0, 2 * count));
    return answerOf([&](std::uint8_t* length, char* text) {
        return call(static_cast<std::uint8_t>(count), digits.c_str(), length, text);
    });
}

// Room for `length` items, at least one so that a pointer is never null.
std::size_t room(std::int32_t length) {
    return static_cast<std::size_t>(std::max(length, 0)) + 1;
}

} // namespace

Reader::~Reader() {
    close();
}

Reader::Reader(Reader&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), openFailure_(std::move(other.openFailure_)) {}

Reader& Reader::operator=(Reader&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, 0);
        openFailure_ = std::move(other.openFailure_);
    }
    return *this;
}

Reader Reader::open(std::int16_t port, std::int32_t baud, Mode mode) {
    Reader reader(mode == Mode::Bus ? vq_init_485(port, baud) : vq_init(port, baud));
    if (reader.handle_ < 0) {
        std::array<char, VQ_OPEN_FAILURE_SIZE> why{};
        if (vq_open_failure(why.data(), static_cast<std::int32_t>(why.size())) == VQ_OK)
            reader.openFailure_ = why.data();
    }
    return reader;
}

void Reader::setBusAddress(std::uint8_t address) {
    vq_set_addr(address);
}

Status Reader::close() {
    const Status status = isOpen() ? vq_exit(handle_) : Status{VQ_OK};
    handle_ = 0;
    return status;
}

Status Reader::changeAddress(std::uint8_t address) const {
    return vq_change_addr(handle(), address);
}

Status Reader::changeBaud(std::int32_t baud) const {
    return vq_changebaud_485(handle(), baud);
}

Result<std::string> Reader::version() const {
    std::array<char, VQ_VERSION_SIZE> buffer{};
    if (const Status status = vq_getver(handle(), buffer.data())) return Result<std::string>::failure(status);
    return textOf(buffer);
}

Status Reader::beep(std::uint16_t duration10ms) const {
    return vq_beep(handle(), duration10ms);
}

Status Reader::displayText(std::string_view text) const {
    return vq_disp_str(handle(), std::string(text).c_str());
}

Status Reader::displayMode(std::uint8_t mode) const {
    return vq_disp_mode(handle(), mode);
}

Status Reader::controlMode(std::uint8_t mode) const {
    return vq_ctl_mode(handle(), mode);
}

Status Reader::brightness(std::uint8_t level) const {
    return vq_setbright(handle(), level);
}

Status Reader::setTime(std::string_view digits14) const {
    return vq_settimehex(handle(), std::string(digits14).c_str());
}

Result<std::vector<std::uint8_t>> Reader::settings(std::uint8_t offset, std::uint8_t length) const {
    std::vector<std::uint8_t> bytes(room(length));
    if (const Status status = srd_alleeprom(handle(), offset, length, bytes.data()))
        return Result<std::vector<std::uint8_t>>::failure(status);
    bytes.resize(length);
    return bytes;
}

Result<std::vector<std::uint8_t>> Reader::readMemory(std::int32_t offset, std::int32_t length) const {
    std::vector<std::uint8_t> bytes(room(length));
    if (const Status status = vq_srd_eeprom(handle(), offset, length, bytes.data()))
        return Result<std::vector<std::uint8_t>>::failure(status);
    bytes.resize(room(length) - 1);
    return bytes;
}

Status Reader::writeMemory(std::int32_t offset, std::span<const std::uint8_t> data) const {
    const std::uint8_t none = 0;
    return vq_swr_eeprom(handle(), offset, static_cast<std::int32_t>(data.size()),
                         data.empty() ? &none : data.data());
}

Result<std::string> Reader::readMemoryHex(std::int32_t offset, std::int32_t length) const {
    std::vector<char> text(2 * room(length) - 1, '\0');
    if (const Status status = vq_srd_eepromhex(handle(), offset, length, text.data()))
        return Result<std::string>::failure(status);
    return textOf(text);
}

Status Reader::writeMemoryHex(std::int32_t offset, std::int32_t length, std::string_view digits) const {
    return vq_swr_eepromhex(handle(), offset, length, std::string(digits).c_str());
}

Status Reader::configCard(std::uint8_t mode) const {
    return vq_config_card(handle(), mode);
}

Status Reader::resetField(std::uint16_t msec) const {
    return vq_reset(handle(), msec);
}

Result<std::uint16_t> Reader::request(RequestMode mode) const {
    return fetch<std::uint16_t>(
        [&](std::uint16_t* tag) { return vq_request(handle(), static_cast<std::uint8_t>(mode), tag); });
}

Result<std::uint16_t> Reader::requestShc1102(RequestMode mode) const {
    return fetch<std::uint16_t>([&](std::uint16_t* tag) {
        return vq_request_shc1102(handle(), static_cast<std::uint8_t>(mode), tag);
    });
}

Result<std::uint32_t> Reader::anticoll() const {
    return fetch<std::uint32_t>([&](std::uint32_t* serial) { return vq_anticoll(handle(), 0, serial); });
}

Result<std::uint32_t> Reader::anticoll2() const {
    return fetch<std::uint32_t>([&](std::uint32_t* serial) { return vq_anticoll2(handle(), 0, serial); });
}

Result<std::uint8_t> Reader::select(std::uint32_t serial) const {
    return fetch<std::uint8_t>([&](std::uint8_t* size) { return vq_select(handle(), serial, size); });
}

Result<std::uint8_t> Reader::select2(std::uint32_t serial) const {
    return fetch<std::uint8_t>([&](std::uint8_t* size) { return vq_select2(handle(), serial, size); });
}

Result<std::uint32_t> Reader::card(RequestMode mode) const {
    return fetch<std::uint32_t>(
        [&](std::uint32_t* serial) { return vq_card(handle(), static_cast<std::uint8_t>(mode), serial); });
}

Status Reader::halt() const {
    return vq_halt(handle());
}

Status Reader::loadKey(std::uint8_t keyMode, std::uint8_t sector, std::string_view key12) const {
    return vq_load_key_hex(handle(), keyMode, sector, std::string(key12).c_str());
}

Status Reader::authenticate(std::uint8_t keyMode, std::uint8_t sector) const {
    return vq_authentication(handle(), keyMode, sector);
}

Status Reader::authenticateWithKey(std::uint8_t keyMode, std::uint8_t block, std::string_view key12) const {
    return vq_authentication_passaddr_hex(handle(), keyMode, block, std::string(key12).c_str());
}

Status Reader::authenticateWithKeyBytes(std::uint8_t keyMode, std::uint8_t block,
                                        const std::array<std::uint8_t, 6>& key) const {
    return vq_authentication_passaddr(handle(), keyMode, block, key.data());
}

Result<Block> Reader::read(std::uint8_t block) const {
    return fetch<Block>([&](Block* data) { return vq_read(handle(), block, data->data()); });
}

Result<std::string> Reader::readHex(std::uint8_t block) const {
    std::array<char, VQ_BLOCK_HEX_SIZE> text{};
    if (const Status status = vq_read_hex(handle(), block, text.data()))
        return Result<std::string>::failure(status);
    return textOf(text);
}

Status Reader::write(std::uint8_t block, const Block& data) const {
    return vq_write(handle(), block, data.data());
}

Status Reader::writeHex(std::uint8_t block, std::string_view digits32) const {
    return vq_write_hex(handle(), block, std::string(digits32).c_str());
}

Result<std::int32_t> Reader::readValue(std::uint8_t block) const {
    return fetch<std::int32_t>([&](std::int32_t* value) { return vq_readval(handle(), block, value); });
}

Status Reader::initValue(std::uint8_t block, std::int32_t value) const {
    return vq_initval(handle(), block, value);
}

Status Reader::increment(std::uint8_t block, std::int32_t amount) const {
    return vq_increment(handle(), block, amount);
}

Status Reader::decrement(std::uint8_t block, std::int32_t amount) const {
    return vq_decrement(handle(), block, amount);
}

Status Reader::setCpu(std::uint8_t slot) const {
    return vq_setcpu(handle(), slot);
}

Status Reader::setCpuParameters(std::uint8_t slot, std::uint8_t protocol, std::uint8_t etu) const {
    return vq_setcpupara(handle(), slot, protocol, etu);
}

Result<std::string> Reader::cpuResetHex() const {
    return answerOf(
        [&](std::uint8_t* length, char* text) { return vq_cpureset_hex(handle(), length, text); });
}

Result<std::string> Reader::cpuApduHex(std::string_view command) const {
    return commandOf(command, [&](std::uint8_t count, const char* digits, std::uint8_t* length, char* text) {
        return vq_cpuapdu_hex(handle(), count, digits, length, text);
    });
}

Status Reader::cpuDown() const {
    return vq_cpudown(handle());
}

Result<std::string> Reader::proResetHex() const {
    return answerOf(
        [&](std::uint8_t* length, char* text) { return vq_pro_resethex(handle(), length, text); });
}

Result<std::string> Reader::proCommandHex(std::string_view command, std::uint8_t timeout) const {
    return commandOf(command, [&](std::uint8_t count, const char* digits, std::uint8_t* length, char* text) {
        return vq_pro_commandhex(handle(), count, digits, length, text, timeout);
    });
}

Result<std::string> Reader::proCommandLinkHex(std::string_view command, std::uint8_t timeout,
                                              std::uint8_t frameSize) const {
    return commandOf(command, [&](std::uint8_t count, const char* digits, std::uint8_t* length, char* text) {
        return vq_pro_commandlink_hex(handle(), count, digits, length, text, timeout, frameSize);
    });
}

Status Reader::proHalt() const {
    return vq_pro_halt(handle());
}

Result<std::vector<std::uint8_t>> Reader::requestB(std::uint8_t afi, std::uint8_t slots,
                                                   std::uint8_t mode) const {
    std::vector<std::uint8_t> answer(VQ_REQUEST_B_SIZE, 0);
    if (const Status status = vq_request_b(handle(), afi, slots, mode, answer.data()))
        return Result<std::vector<std::uint8_t>>::failure(status);
    return answer;
}

Status Reader::attrib(const std::array<std::uint8_t, 4>& identifier, std::uint8_t cid) const {
    return vq_attrib(handle(), identifier.data(), cid);
}

Status Reader::authShc1102(const Word& password) const {
    return vq_auth_shc1102(handle(), password.data());
}

Result<Reader::Word> Reader::readShc1102(std::uint8_t block) const {
    return fetch<Word>([&](Word* data) { return vq_read_shc1102(handle(), block, data->data()); });
}

Status Reader::writeShc1102(std::uint8_t block, const Word& data) const {
    return vq_write_shc1102(handle(), block, data.data());
}

Result<std::string> Reader::fm11rf005SerialHex() const {
    std::array<char, 9> text{};
    if (const Status status = vq_getsnr_fm11rf005_hex(handle(), text.data()))
        return Result<std::string>::failure(status);
    return textOf(text);
}

Result<std::string> Reader::readFm11rf005Hex(std::uint8_t address) const {
    std::array<char, 9> text{};
    if (const Status status = vq_read_fm11rf005_hex(handle(), address, text.data()))
        return Result<std::string>::failure(status);
    return textOf(text);
}

Status Reader::writeFm11rf005Hex(std::uint8_t address, std::string_view digits8) const {
    return vq_write_fm11rf005_hex(handle(), address, std::string(digits8).c_str());
}

std::string toHex(std::span<const std::uint8_t> bytes) {
    std::vector<char> text(2 * bytes.size() + 1, '\0');
    const std::uint8_t none = 0;
    hex_a(bytes.empty() ? &none : bytes.data(), text.data(), static_cast<std::int32_t>(bytes.size()));
    return textOf(text);
}

Result<std::vector<std::uint8_t>> fromHex(std::string_view digits) {
    const std::string text(digits.substr(0, digits.size() / 2 * 2));
    std::vector<std::uint8_t> bytes(text.size() / 2 + 1);
    if (const Status status = a_hex(text.c_str(), bytes.data(), static_cast<std::int32_t>(text.size())))
        return Result<std::vector<std::uint8_t>>::failure(status);
    bytes.pop_back();
    return bytes;
}

} // namespace readerapi
