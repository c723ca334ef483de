#include "vqemu/control.h"

#include "emulated_reader.h"
#include "field_config.h"
#include "type_b_card.h"
#include "vqcore/control_hooks.h"

#include <limits>

namespace vqemu {

static_assert(kCallLogLimit == vq::hooks::kCallLogLimit);

namespace {

template <class F> auto locked(F f) {
    auto& reader = emulatedReader();
    std::lock_guard lock(reader.mutex);
    return f(reader);
}

} // namespace

CardId placeCard(CardKind kind, uint32_t serial) {
    return locked([&](EmulatedReader& r) { return r.field.place(makeCard(kind, serial)); });
}

CardId placeTypeBCard(const Pupi& pupi) {
    return locked([&](EmulatedReader& r) { return r.field.place(makeTypeBCard(pupi)); });
}

std::optional<CardId> placeCardImage(CardKind kind, std::span<const uint8_t> image) {
    auto card = makeCard(kind, image);
    if (!card) return std::nullopt;
    return locked([&](EmulatedReader& r) { return r.field.place(std::move(card)); });
}

bool removeCard(CardId id) {
    return locked([&](EmulatedReader& r) { return r.field.remove(id); });
}

void clearField() {
    locked([](EmulatedReader& r) {
        r.field.clear();
        return 0;
    });
}

std::vector<CardId> cardsInField() {
    return locked([](EmulatedReader& r) { return r.field.ids(); });
}

std::optional<CardKind> cardKind(CardId id) {
    return locked([&](EmulatedReader& r) -> std::optional<CardKind> {
        Card* c = r.field.findAnywhere(id);
        return c && !c->typeB() ? std::optional(c->kind()) : std::nullopt;
    });
}

std::optional<uint32_t> cardSerial(CardId id) {
    return locked([&](EmulatedReader& r) -> std::optional<uint32_t> {
        Card* c = r.field.findAnywhere(id);
        return c ? std::optional(c->serial(1)) : std::nullopt;
    });
}

bool cardHalted(CardId id) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.find(id);
        return c && c->state == CardState::Halted;
    });
}

std::optional<Block> cardBlock(CardId id, int block) {
    return locked([&](EmulatedReader& r) -> std::optional<Block> {
        Card* c = r.field.findAnywhere(id);
        return c ? c->storedBlock(block) : std::nullopt;
    });
}

bool setCardBlock(CardId id, int block, const Block& data) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.find(id);
        return c && c->storeBlock(block, data);
    });
}

int cardBlockCount(CardId id) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.findAnywhere(id);
        return c ? c->blockCount() : 0;
    });
}

bool tearWrite(CardId id, TornBlock leaves, int writesBefore) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.find(id);
        if (!c || writesBefore < 0) return false;
        c->tear = Card::Tear{leaves, writesBefore};
        return true;
    });
}

bool putBack(CardId id) {
    return locked([&](EmulatedReader& r) { return r.field.bringBack(id); });
}

std::vector<CardId> cardsAside() {
    return locked([&](EmulatedReader& r) { return r.field.awayIds(); });
}

bool setStuckBlock(CardId id, int block, bool stuck) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.find(id);
        if (!c || block < 0 || block >= c->blockCount()) return false;
        if (stuck)
            c->stuckBlocks.insert(block);
        else
            c->stuckBlocks.erase(block);
        return true;
    });
}

bool setTagType(CardId id, uint16_t tagType) {
    return locked([&](EmulatedReader& r) {
        Card* c = r.field.find(id);
        if (c) c->tagTypeOverride = tagType;
        return c != nullptr;
    });
}

bool leaveFieldAfter(CardId id, int operations) {
    return locked([&](EmulatedReader& r) { return r.field.leaveAfter(id, operations); });
}

std::string setField(std::string_view config) {
    return locked([&](EmulatedReader& r) {
        r.fieldConfigErrors.clear();
        r.loadConfig(config, r.fieldConfigErrors);
        return r.fieldConfigErrors;
    });
}

void setSilent(bool silent) {
    locked([&](EmulatedReader& r) { return r.silent = silent; });
}

void answerOnlyAtBaud(int32_t baud) {
    locked([&](EmulatedReader& r) {
        r.listenAt(baud);
        return 0;
    });
}

void powerCycle() {
    locked([](EmulatedReader& r) {
        r.powerCycle();
        return 0;
    });
}

bool setSeatCard(uint8_t seat, std::vector<uint8_t> answerToReset) {
    return locked([&](EmulatedReader& r) { return r.setSeatCard(seat, std::move(answerToReset)); });
}

bool setSettingsByte(int offset, uint8_t value) {
    if (offset < 0) return false;
    return locked([&](EmulatedReader& r) { return r.setSetting(static_cast<size_t>(offset), value); });
}

void setIncompatible(bool incompatible) {
    setProtocolGeneration(incompatible ? vq::kProtocolGeneration + 1 : vq::kProtocolGeneration);
}

void setProtocolGeneration(int generation) {
    locked([&](EmulatedReader& r) { return r.generation = static_cast<uint8_t>(generation); });
}

FailCall failCall(const std::string& operation, int nth, int32_t result) {
    using vq::hooks::Returns;
    auto returns = vq::hooks::returnsOf(operation);
    if (!returns) return FailCall::UnknownOperation;
    if (nth < 1) return FailCall::NthBelowOne;
    if (*returns == Returns::Status) {
        if (result < std::numeric_limits<int16_t>::min() || result > std::numeric_limits<int16_t>::max())
            return FailCall::ResultOutOfRange;
        if (result == VQ_OK) return FailCall::ResultIsSuccess;
    } else if (result > 0) {
        return FailCall::ResultIsSuccess;
    }
    vq::hooks::injectFailure(operation, nth, result);
    return FailCall::Pending;
}

ReaderState readerState() {
    return locked([](EmulatedReader& r) { return r.state(); });
}

std::optional<Key> readerKey(int set, bool keyB, int sector) {
    if (set < 0 || set > 2 || sector < 0 || sector >= VQ_KEY_SECTORS) return std::nullopt;
    return locked([&](EmulatedReader& r) { return r.key(set, keyB, sector); });
}

std::string fieldConfigErrors() {
    return locked([](EmulatedReader& r) { return r.fieldConfigErrors; });
}

void setCallLogging(bool on) {
    vq::hooks::setCallLogging(on);
}

std::vector<CallRecord> callLog() {
    std::vector<CallRecord> out;
    for (auto& r : vq::hooks::callLog())
        out.push_back({r.operation, r.args, r.result});
    return out;
}

void clearCallLog() {
    vq::hooks::clearCallLog();
}

void reset() {
    vq::hooks::resetCore();
    locked([&](EmulatedReader& r) {
        r.factoryReset();
        r.loadFieldFromEnvironment();
        return 0;
    });
}

} // namespace vqemu
