// The emulated reader's controls as C functions (vqrf32_emu.h), over the
// control API, for programs and languages that reach the library through
// its C ABI only.
#include "vqrf32_emu.h"

#include "common/card_family.h"
#include "field_config.h"
#include "vqemu/control.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using namespace vqemu;

namespace {

// Copies text as vq_open_failure does: bounded, cut at a whole character.
int32_t copyText(const std::string& text, char* out, int32_t size) {
    if (out && size > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return static_cast<int32_t>(
        std::min(text.size(), static_cast<size_t>(std::numeric_limits<int32_t>::max())));
}

int32_t copyIds(const std::vector<CardId>& ids, int32_t* out, int32_t capacity) {
    if (capacity < 0 || (capacity > 0 && !out)) return VQEMU_BAD_ARG;
    const size_t n = std::min(ids.size(), static_cast<size_t>(capacity));
    std::copy_n(ids.begin(), n, out);
    return static_cast<int32_t>(ids.size());
}

// A card in the field or aside: cardSerial answers for both.
bool known(int32_t id) {
    return cardSerial(id).has_value();
}

int32_t done(bool ok, int32_t id) {
    if (ok) return 0;
    return known(id) ? VQEMU_BAD_ARG : VQEMU_NO_CARD;
}

// A JSON string of the reader's bytes, each byte one character U+0000-U+00FF:
// what the reader holds need not be UTF-8.
std::string jsonText(std::string_view s) {
    std::string out = "\"";
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20 || ch >= 0x80) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + '"';
}

} // namespace

extern "C" {

int32_t vqemu_reset(void) {
    reset();
    return 0;
}

int32_t vqemu_set_field(const char* config) {
    if (!config) return VQEMU_BAD_ARG;
    setField(config);
    return static_cast<int32_t>(cardsInField().size());
}

int32_t vqemu_field_errors(char* text, int32_t size) {
    return copyText(fieldConfigErrors(), text, size);
}

int32_t vqemu_place_card(const char* kind, uint32_t serial) {
    if (!kind) return VQEMU_BAD_ARG;
    if (std::string_view(kind) == "typeb") {
        Pupi pupi = kDefaultPupi;
        if (serial != 0)
            for (size_t i = 0; i < pupi.size(); ++i)
                pupi[i] = static_cast<uint8_t>(serial >> (8 * i));
        return placeTypeBCard(pupi);
    }
    const auto k = cardKindFromName(kind);
    return k ? placeCard(*k, serial) : VQEMU_BAD_ARG;
}

int32_t vqemu_place_card_image(const char* kind, const uint8_t* image, int32_t size) {
    if (!kind || !image || size <= 0) return VQEMU_BAD_ARG;
    const auto k = cardKindFromName(kind);
    if (!k) return VQEMU_BAD_ARG;
    const auto id = placeCardImage(*k, std::span(image, static_cast<size_t>(size)));
    return id ? *id : VQEMU_BAD_ARG;
}

int32_t vqemu_remove_card(int32_t id) {
    return removeCard(id) ? 0 : VQEMU_NO_CARD;
}

int32_t vqemu_clear_field(void) {
    clearField();
    return 0;
}

int32_t vqemu_cards(int32_t* ids, int32_t capacity) {
    return copyIds(cardsInField(), ids, capacity);
}

int32_t vqemu_cards_aside(int32_t* ids, int32_t capacity) {
    return copyIds(cardsAside(), ids, capacity);
}

int32_t vqemu_card_kind(int32_t id, char* kind, int32_t size) {
    if (!kind || size < 1) return VQEMU_BAD_ARG;
    if (!cardSerial(id)) return VQEMU_NO_CARD;
    const auto k = cardKind(id);
    copyText(k ? common::cardFamily(*k).shortName : "typeb", kind, size);
    return 0;
}

int32_t vqemu_card_serial(int32_t id, uint32_t* serial) {
    if (!serial) return VQEMU_BAD_ARG;
    const auto s = cardSerial(id);
    if (!s) return VQEMU_NO_CARD;
    *serial = *s;
    return 0;
}

int32_t vqemu_card_halted(int32_t id) {
    if (!cardSerial(id)) return VQEMU_NO_CARD;
    return cardHalted(id) ? 1 : 0;
}

int32_t vqemu_card_block_count(int32_t id) {
    if (!cardSerial(id)) return VQEMU_NO_CARD;
    return cardBlockCount(id);
}

int32_t vqemu_card_block(int32_t id, int32_t block, uint8_t* data16) {
    if (!data16) return VQEMU_BAD_ARG;
    const auto b = cardBlock(id, block);
    if (!b) return known(id) ? VQEMU_BAD_ARG : VQEMU_NO_CARD;
    std::memcpy(data16, b->data(), b->size());
    return 0;
}

int32_t vqemu_set_card_block(int32_t id, int32_t block, const uint8_t* data16) {
    if (!data16) return VQEMU_BAD_ARG;
    Block b;
    std::memcpy(b.data(), data16, b.size());
    return done(setCardBlock(id, block, b), id);
}

int32_t vqemu_leave_field_after(int32_t id, int32_t frames) {
    if (frames < 0) return known(id) ? VQEMU_BAD_ARG : VQEMU_NO_CARD;
    return done(leaveFieldAfter(id, frames), id);
}

int32_t vqemu_tear_write(int32_t id, int32_t leavesWritten, int32_t writesBefore) {
    if (leavesWritten != 0 && leavesWritten != 1) return VQEMU_BAD_ARG;
    return done(tearWrite(id, leavesWritten ? TornBlock::New : TornBlock::Old, writesBefore), id);
}

int32_t vqemu_put_back(int32_t id) {
    return putBack(id) ? 0 : VQEMU_NO_CARD;
}

int32_t vqemu_set_stuck_block(int32_t id, int32_t block, int32_t stuck) {
    return done(setStuckBlock(id, block, stuck != 0), id);
}

int32_t vqemu_fail_call(const char* operation, int32_t nth, int32_t result) {
    if (!operation) return VQEMU_BAD_ARG;
    switch (failCall(operation, nth, result)) {
    case FailCall::Pending:
        return 0;
    case FailCall::UnknownOperation:
        return VQEMU_FAIL_UNKNOWN_OPERATION;
    case FailCall::NthBelowOne:
        return VQEMU_FAIL_NTH_BELOW_ONE;
    case FailCall::ResultOutOfRange:
        return VQEMU_FAIL_RESULT_OUT_OF_RANGE;
    case FailCall::ResultIsSuccess:
        return VQEMU_FAIL_RESULT_IS_SUCCESS;
    }
    return VQEMU_BAD_ARG;
}

int32_t vqemu_set_silent(int32_t silent) {
    setSilent(silent != 0);
    return 0;
}

int32_t vqemu_power_cycle(void) {
    powerCycle();
    return 0;
}

int32_t vqemu_answer_only_at_baud(int32_t baud) {
    if (baud < 0) return VQEMU_BAD_ARG;
    answerOnlyAtBaud(baud);
    return 0;
}

int32_t vqemu_reader_state(char* text, int32_t size) {
    const ReaderState s = readerState();
    std::string beeps;
    for (uint16_t b : s.beeps)
        beeps += (beeps.empty() ? "" : ", ") + std::to_string(b);
    std::string eeprom;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (uint8_t b : s.eeprom) {
        eeprom += kDigits[b >> 4];
        eeprom += kDigits[b & 15];
    }
    const std::string json =
        "{\"version\": " + jsonText(s.version) + ", \"beeps\": [" + beeps +
        "], \"display\": " + jsonText(s.displayText) +
        ", \"display_mode\": " + std::to_string(s.displayMode) +
        ", \"control_mode\": " + std::to_string(s.controlMode) +
        ", \"brightness\": " + std::to_string(s.brightness) + ", \"clock\": " + jsonText(s.clock) +
        ", \"eeprom\": \"" + eeprom + "\", \"rf_mode\": " + std::to_string(s.rfMode) +
        ", \"rf_on\": " + (s.rfOn ? "true" : "false") + ", \"address\": " + std::to_string(s.address) +
        ", \"baud\": " + std::to_string(s.baud) + ", \"next_baud\": " + std::to_string(s.nextBaud) +
        ", \"cpu_seat\": " + std::to_string(s.cpuSeat) + "}";
    return copyText(json, text, size);
}

int32_t vqemu_reader_key(int32_t set, int32_t keyB, int32_t sector, uint8_t* key6) {
    if (!key6 || (keyB != 0 && keyB != 1)) return VQEMU_BAD_ARG;
    const auto key = readerKey(set, keyB != 0, sector);
    if (!key) return VQEMU_BAD_ARG;
    std::memcpy(key6, key->data(), key->size());
    return 0;
}

} // extern "C"
