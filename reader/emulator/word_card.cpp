/*
 * Builds and runs the word-addressed cards, Shc1102 and Fm11rf005: a fixed array of words, made
 * fresh from a four-byte uid or loaded from an image, then wrapped in the subclass for its kind.
 * Word reads and writes need a successful checkPassword against the password block first. The
 * control API sees each word as a Block whose bytes after the word are zero.
 */
#include "word_card.h"

#include "vqrf32.h"

#include <algorithm>

namespace vqemu {

namespace {

// Block 0 holds the uid. Block 1 holds the uid's XOR check byte, the family's tag type low byte
// first, then 0x26; for example, tag 0x0004 is stored as 04 00. The password block gets the kind's
// factory password.
std::array<Word, WordCard::kBlocks> freshMemory(CardKind kind, const std::vector<uint8_t>& uid) {
    std::array<Word, WordCard::kBlocks> m{};
    std::copy_n(uid.begin(), 4, m[0].begin());
    const uint16_t tag = common::cardFamily(kind).tagType;
    m[1] = {static_cast<uint8_t>(uid[0] ^ uid[1] ^ uid[2] ^ uid[3]), static_cast<uint8_t>(tag),
            static_cast<uint8_t>(tag >> 8), 0x26};
    m[WordCard::kPasswordBlock] =
        kind == CardKind::Shc1102 ? Shc1102Card::kFactoryPassword : Fm11rf005Card::kFactoryPassword;
    return m;
}

// Any kind other than Shc1102 becomes an Fm11rf005Card, so callers check isWordCard first.
std::unique_ptr<WordCard> makeOfKind(CardKind kind, std::vector<uint8_t> uid,
                                     const std::array<Word, WordCard::kBlocks>& memory) {
    if (kind == CardKind::Shc1102) return std::make_unique<Shc1102Card>(kind, std::move(uid), memory);
    return std::make_unique<Fm11rf005Card>(kind, std::move(uid), memory);
}

} // namespace

bool WordCard::isWordCard(CardKind kind) {
    return kind == CardKind::Shc1102 || kind == CardKind::Fm11rf005;
}

std::unique_ptr<WordCard> WordCard::make(CardKind kind, const std::vector<uint8_t>& uid) {
    // freshMemory reads uid[0] to uid[3], hence exactly four uid bytes.
    if (!isWordCard(kind) || uid.size() != 4) return nullptr;
    return makeOfKind(kind, uid, freshMemory(kind, uid));
}

std::unique_ptr<WordCard> WordCard::make(CardKind kind, std::span<const uint8_t> image) {
    if (!isWordCard(kind) || image.size() != kImageSize) return nullptr;
    std::array<Word, kBlocks> memory{};
    // Word i comes from image bytes from sizeof(Word) times i onward; the image's first four bytes
    // also become the uid.
    for (size_t i = 0; i < memory.size(); ++i)
        std::copy_n(image.begin() + static_cast<ptrdiff_t>(sizeof(Word) * i), sizeof(Word),
                    memory[i].begin());
    return makeOfKind(kind, std::vector<uint8_t>(image.begin(), image.begin() + 4), memory);
}

WordCard::WordCard(CardKind kind, std::vector<uint8_t> uid, const std::array<Word, kBlocks>& memory)
    : Card(kind, std::move(uid)), words_(memory) {}

std::optional<Block> WordCard::storedBlock(int b) {
    if (b < 0 || b >= kBlocks) return std::nullopt;
    Block out{};
    std::copy(words_[static_cast<size_t>(b)].begin(), words_[static_cast<size_t>(b)].end(), out.begin());
    return out;
}

bool WordCard::storeBlock(int b, const Block& data) {
    if (b < 0 || b >= kBlocks) return false;
    // A block is accepted only if every byte past the word is zero.
    if (std::any_of(data.begin() + sizeof(Word), data.end(), [](uint8_t x) { return x != 0; })) return false;
    std::copy_n(data.begin(), sizeof(Word), words_[static_cast<size_t>(b)].begin());
    return true;
}

Status WordCard::checkPassword(std::span<const uint8_t> password) {
    // Every call sets unlocked_ anew, so a wrong password relocks the card. Shorter input fails;
    // longer input is compared by its first word only.
    unlocked_ = password.size() >= sizeof(Word) &&
                std::equal(password.begin(), password.begin() + sizeof(Word), words_[kPasswordBlock].begin());
    return unlocked_ ? VQ_OK : VQ_ERR_AUTH;
}

Status WordCard::readWord(int b, Word& out) const {
    if (b < 0 || b >= kBlocks) return VQ_ERR_ARG;
    if (!unlocked_) return VQ_ERR_NOT_SELECTED;
    out = words_[static_cast<size_t>(b)];
    return VQ_OK;
}

Status WordCard::writeWord(int b, const Word& data) {
    if (b < 0 || b >= kBlocks) return VQ_ERR_ARG;
    if (!unlocked_) return VQ_ERR_NOT_SELECTED;
    if (b < 2) return VQ_ERR_ACCESS; // the manufacturer's blocks
    // Block 8 is the password: the next check needs the new one.
    words_[static_cast<size_t>(b)] = data;
    return VQ_OK;
}

Status Fm11rf005Card::authenticate(int sector, bool, const Key& key) {
    dropAuthentication();
    // There is only sector 0, and the key's bytes are checked as the password.
    if (sector != 0) return VQ_ERR_ARG; // one password for the whole card
    return checkPassword(key);
}

} // namespace vqemu
