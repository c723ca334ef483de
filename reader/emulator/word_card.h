// Memory cards of sixteen 4-byte blocks behind a 4-byte password: SHC1102 and
// FM11RF005. Blocks 0 and 1 are the manufacturer's and read-only, block 8
// holds the password. They take their commands right after answering a
// request; every read and write needs the password checked first.
#pragma once

#include "card.h"

namespace vqemu {

using Word = std::array<uint8_t, 4>;

class WordCard : public Card {
public:
    static constexpr int kBlocks = 16;
    static constexpr int kPasswordBlock = 8;
    static constexpr size_t kImageSize = kBlocks * sizeof(Word);

    static bool isWordCard(CardKind kind);
    // A fresh card: the serial in block 0, its check byte and the family in
    // block 1, the family's factory password in block 8, zero elsewhere.
    static std::unique_ptr<WordCard> make(CardKind kind, const std::vector<uint8_t>& uid);
    // A card from a 64-byte image; block 0 gives the serial number.
    static std::unique_ptr<WordCard> make(CardKind kind, std::span<const uint8_t> image);

    int blockCount() const override { return kBlocks; }
    int sectorOfBlock(int b) const override { return b >= 0 && b < kBlocks ? 0 : -1; }
    void dropAuthentication() override { unlocked_ = false; }
    bool unlocked() const { return unlocked_; }

    // A block as the control API shows it: the four bytes, then twelve zeros.
    std::optional<Block> storedBlock(int b) override;
    // Refused for a block outside the card or bytes beyond the first four that are not zero.
    bool storeBlock(int b, const Block& data) override;

    // 2 for another password, 5 for a block outside the card, 6 while the
    // password has not been checked, 3 for a manufacturer block on writing.
    Status readWord(int b, Word& out) const;
    Status writeWord(int b, const Word& data);

    WordCard(CardKind kind, std::vector<uint8_t> uid, const std::array<Word, kBlocks>& memory);

protected:
    Status checkPassword(std::span<const uint8_t> password);

private:
    std::array<Word, kBlocks> words_{};
    bool unlocked_ = false;
};

// The SHC1102 checks its password from vq_auth_shc1102.
class Shc1102Card : public WordCard {
public:
    using WordCard::WordCard;
    static constexpr Word kFactoryPassword = {0x6B, 0x3F, 0x0E, 0x92};
    Status verify(const Word& password) { return checkPassword(password); }
};

// The FM11RF005 checks its password against a key of the reader's key
// memory (vq_authentication, sector 0): the key's first four bytes must be the
// password, the last two are not looked at. Its factory password is the first
// four bytes of the reader's factory key, so a fresh card passes with it.
class Fm11rf005Card : public WordCard {
public:
    using WordCard::WordCard;
    static constexpr Word kFactoryPassword = {kDefaultKey[0], kDefaultKey[1], kDefaultKey[2], kDefaultKey[3]};
    Status authenticate(int sector, bool keyB, const Key& key) override;
};

} // namespace vqemu
