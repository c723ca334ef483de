// CardChannel over pcsc-lite's winscard API.
#include "card_channel.h"

#include <winscard.h>
#include <wintypes.h>

#include <array>
#include <cstring>

namespace vq {

namespace {

CardIo outcome(LONG rv) {
    switch (rv) {
    case SCARD_S_SUCCESS:
        return CardIo::Ok;
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
        return CardIo::NoCard;
    case SCARD_W_RESET_CARD:
        return CardIo::Reset;
    default:
        return CardIo::Failed;
    }
}

// A context of its own: pcsc-lite contexts are not shared between threads.
class Context {
public:
    Context() = default;
    ~Context() { release(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool establish() {
        if (valid_ && SCardIsValidContext(context_) == SCARD_S_SUCCESS) return true;
        release();
        valid_ = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context_) == SCARD_S_SUCCESS;
        return valid_;
    }
    void release() {
        if (valid_) SCardReleaseContext(context_);
        valid_ = false;
    }
    SCARDCONTEXT get() const { return context_; }

private:
    SCARDCONTEXT context_{};
    bool valid_ = false;
};

class PcscChannel : public CardChannel {
public:
    explicit PcscChannel(std::string name) : name_(std::move(name)) {}
    ~PcscChannel() override { disconnect(false); }

    const std::string& readerName() const override { return name_; }
    bool connected() const override { return connected_; }

    CardIo connect() override {
        disconnect(false);
        if (!context_.establish()) return CardIo::Failed;
        DWORD protocol = 0;
        LONG rv = SCardConnect(context_.get(), name_.c_str(), SCARD_SHARE_SHARED,
                               SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &card_, &protocol);
        if (rv == SCARD_E_NO_SERVICE || rv == SCARD_E_INVALID_HANDLE) context_.release();
        if (rv != SCARD_S_SUCCESS) {
            CardIo io = outcome(rv);
            return io == CardIo::Reset ? CardIo::NoCard : io;
        }
        connected_ = true;
        protocol_ = protocol;
        return readAtr();
    }

    CardIo reset(bool unpower) override {
        if (!connected_) return connect();
        DWORD protocol = 0;
        LONG rv = SCardReconnect(card_, SCARD_SHARE_SHARED, SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1,
                                 unpower ? SCARD_UNPOWER_CARD : SCARD_RESET_CARD, &protocol);
        // A card that was swapped or reset meanwhile: start over.
        if (rv == SCARD_W_REMOVED_CARD || rv == SCARD_W_RESET_CARD) return connect();
        if (rv != SCARD_S_SUCCESS) {
            disconnect(false);
            return outcome(rv) == CardIo::Failed ? CardIo::Failed : CardIo::NoCard;
        }
        protocol_ = protocol;
        return readAtr();
    }

    void disconnect(bool unpower) override {
        if (connected_) SCardDisconnect(card_, unpower ? SCARD_UNPOWER_CARD : SCARD_LEAVE_CARD);
        connected_ = false;
        atr_.clear();
    }

    CardIo status() override {
        if (!connected_) return CardIo::NoCard;
        const CardIo io = readAtr();
        if (io == CardIo::Failed) context_.release();
        return io;
    }

    std::vector<uint8_t> atr() const override { return atr_; }

    CardIo transmit(std::span<const uint8_t> apdu, std::vector<uint8_t>& answer) override {
        answer.clear();
        if (!connected_) return CardIo::NoCard;
        const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        std::array<uint8_t, 258> buffer;
        DWORD length = buffer.size();
        LONG rv = SCardTransmit(card_, pci, apdu.data(), static_cast<DWORD>(apdu.size()), nullptr,
                                buffer.data(), &length);
        CardIo io = outcome(rv);
        if (io != CardIo::Ok) {
            // Reconnect on the next request, whatever went wrong.
            disconnect(false);
            if (io == CardIo::Failed) context_.release();
            return io;
        }
        answer.assign(buffer.begin(), buffer.begin() + std::min<DWORD>(length, buffer.size()));
        return CardIo::Ok;
    }

private:
    CardIo readAtr() {
        std::array<uint8_t, MAX_ATR_SIZE> atr;
        DWORD atrLength = atr.size(), state = 0, protocol = 0, nameLength = 0;
        LONG rv = SCardStatus(card_, nullptr, &nameLength, &state, &protocol, atr.data(), &atrLength);
        if (rv != SCARD_S_SUCCESS) {
            CardIo io = outcome(rv);
            disconnect(false);
            return io == CardIo::Ok ? CardIo::Failed : io;
        }
        atr_.assign(atr.begin(), atr.begin() + std::min<DWORD>(atrLength, atr.size()));
        return CardIo::Ok;
    }

    std::string name_;
    Context context_;
    SCARDHANDLE card_{};
    DWORD protocol_ = 0;
    bool connected_ = false;
    std::vector<uint8_t> atr_;
};

} // namespace

std::vector<std::string> pcscReaders(const std::string& pattern, bool withCard) {
    Context context;
    if (!context.establish()) return {};
    DWORD length = 0;
    if (SCardListReaders(context.get(), nullptr, nullptr, &length) != SCARD_S_SUCCESS || length == 0)
        return {};
    std::vector<char> names(length);
    if (SCardListReaders(context.get(), nullptr, names.data(), &length) != SCARD_S_SUCCESS) return {};
    std::vector<std::string> found;
    for (const char* p = names.data(); p < names.data() + length && *p; p += std::strlen(p) + 1) {
        std::string name(p);
        if (name.find(pattern) == std::string::npos) continue;
        if (withCard) {
            SCARD_READERSTATE state{};
            state.szReader = name.c_str();
            state.dwCurrentState = SCARD_STATE_UNAWARE;
            if (SCardGetStatusChange(context.get(), 0, &state, 1) != SCARD_S_SUCCESS ||
                !(state.dwEventState & SCARD_STATE_PRESENT))
                continue;
        }
        found.push_back(std::move(name));
    }
    return found;
}

std::unique_ptr<CardChannel> makePcscChannel(std::string readerName) {
    return std::make_unique<PcscChannel>(std::move(readerName));
}

} // namespace vq
