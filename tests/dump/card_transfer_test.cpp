#include "dump/card_transfer.h"

#include "common/access_bits.h"
#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <algorithm>

using common::CardImage;
using common::CardType;
using dump::SectorKey;

namespace {

dump::WriteOptions withTrailers() {
    dump::WriteOptions options;
    options.trailers = true;
    return options;
}

constexpr SectorKey kKeyA = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
constexpr SectorKey kKeyB = {0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6};
constexpr SectorKey kUnknown = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB};

// The emulated reader with one card in its field, opened on USB.
class CardTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        vqemu::reset();
        vqemu::clearField();
    }
    void TearDown() override { vqemu::reset(); }

    void place(CardType type) {
        card = vqemu::placeCard(type);
        reader = readerapi::Reader::open(VQRF32_USB, 115200);
        ASSERT_TRUE(reader.isOpen());
        found = dump::findCard(reader);
        ASSERT_EQ(found.outcome, dump::CardFound::Outcome::Found);
        ASSERT_EQ(found.type, type);
    }

    // Keys and access conditions (data groups 0-2, trailer) of a sector on the card.
    void lock(int sector, const SectorKey& a, const SectorKey& b,
              std::array<std::uint8_t, 4> conditions = {0, 0, 0, 1}) {
        const int trailer = common::SectorLayout::of(found.type).trailer(sector);
        vqemu::Block t{};
        std::ranges::copy(a, t.begin());
        const auto access = common::encodeAccessBits(conditions);
        std::ranges::copy(access, t.begin() + 6);
        t[9] = 0x69;
        std::ranges::copy(b, t.begin() + 10);
        ASSERT_TRUE(vqemu::setCardBlock(card, trailer, t));
    }

    vqemu::Block onCard(int block) const { return vqemu::cardBlock(card, block).value(); }

    std::vector<std::uint8_t> cardMemory() const {
        std::vector<std::uint8_t> bytes;
        for (int b = 0; b < vqemu::cardBlockCount(card); ++b) {
            const auto block = onCard(b);
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        return bytes;
    }

    vqemu::CardId card = 0;
    readerapi::Reader reader;
    dump::CardFound found;
};

TEST_F(CardTransfer, ReadsTheDefaultCardWithTheFactoryKey) {
    for (CardType type : {CardType::MifareOne, CardType::MifareS70, CardType::Fm11rf32}) {
        SCOPED_TRACE(common::cardFamily(type).shortName);
        vqemu::clearField();
        place(type);
        vqemu::setCardBlock(card, 130, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
        const dump::ReadReport report = dump::readCard(reader, found, {});
        const int sectors = common::SectorLayout::of(type).sectorCount();
        EXPECT_EQ(report.sectorsRead, sectors);
        EXPECT_EQ(report.keysA, sectors);
        EXPECT_EQ(report.keysB, sectors);
        EXPECT_TRUE(report.unreadSectors.empty());
        EXPECT_FALSE(report.cardLost);
        // The trailers hold the keys found, so the image is the card's memory, byte for byte.
        EXPECT_EQ(report.image.bytes(), cardMemory());
        EXPECT_EQ(report.image.type, type);
        EXPECT_EQ(report.image.serial, (std::array<std::uint8_t, 4>{0x8A, 0x51, 0x3C, 0xD4}));
        EXPECT_EQ(report.image.keys[5].a, (common::FoundKey{true, common::kFactoryKey}));
    }
}

TEST_F(CardTransfer, ALostAnswerCostsARetryNotTheRestOfTheCard) {
    // Which exchange loses its answer: a request, an authentication (the key must not
    // pass for refused), a block read. Each in sector 2 or 3 of the card.
    struct Case {
        const char* operation;
        int nth;
        int retries;
    };
    const Case cases[] = {
        {"vq_read", 10, 1},
        {"vq_card", 7, 1},
        {"vq_authentication_passaddr", 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        vqemu::clearField();
        place(CardType::MifareS70);
        ASSERT_EQ(vqemu::failCall(c.operation, c.nth, VQ_ERR_LINK), vqemu::FailCall::Pending);
        const dump::ReadReport report = dump::readCard(reader, found, {});
        EXPECT_EQ(report.retries, c.retries);
        EXPECT_EQ(report.sectorsRead, 40);
        EXPECT_EQ(report.keysA, 40);
        EXPECT_EQ(report.keysB, 40);
        EXPECT_TRUE(report.unreadSectors.empty());
        EXPECT_FALSE(report.cardLost);
        EXPECT_EQ(report.image.bytes(), cardMemory());
    }

    // An answer lost every time: the sector is given up after three retries, and the read ends.
    vqemu::clearField();
    place(CardType::MifareOne);
    for (int nth = 5; nth < 9; ++nth)
        ASSERT_EQ(vqemu::failCall("vq_read", nth, VQ_ERR_LINK), vqemu::FailCall::Pending);
    const dump::ReadReport report = dump::readCard(reader, found, {});
    EXPECT_EQ(report.retries, 3);
    EXPECT_TRUE(report.cardLost);
    EXPECT_EQ(report.sectorsRead, 1);
    EXPECT_EQ(report.unreadSectors.front(), 1);
    EXPECT_EQ(report.image.blocks[4], common::ImageBlock{});
    EXPECT_TRUE(report.image.isUnread(7));
}

TEST_F(CardTransfer, KeysFromTheRingAndSectorsUnderUnknownKeys) {
    // On the S70 the unknown key guards a large sector.
    for (auto [type, unknownSector] :
         {std::pair{CardType::MifareOne, 5}, std::pair{CardType::MifareS70, 35}}) {
        SCOPED_TRACE(common::cardFamily(type).shortName);
        vqemu::clearField();
        place(type);
        lock(3, kKeyA, kKeyA);
        lock(7, kKeyB, kKeyB);
        lock(unknownSector, kUnknown, kUnknown);
        const common::SectorLayout layout = common::SectorLayout::of(type);
        vqemu::setCardBlock(card, layout.firstBlock(3), {0x33});
        vqemu::setCardBlock(card, layout.firstBlock(unknownSector), {0x55});

        dump::KeyRing keys;
        keys.addForAll(kKeyA);
        keys.addForSector(7, kKeyB);
        const dump::ReadReport report = dump::readCard(reader, found, keys);
        EXPECT_EQ(report.unreadSectors, std::vector<int>{unknownSector});
        EXPECT_EQ(report.sectorsRead, layout.sectorCount() - 1);
        EXPECT_EQ(report.keysA, layout.sectorCount() - 1);
        EXPECT_EQ(report.image.keys[3].a, (common::FoundKey{true, kKeyA}));
        EXPECT_EQ(report.image.keys[7].b, (common::FoundKey{true, kKeyB}));
        EXPECT_EQ(report.image.keys[static_cast<std::size_t>(unknownSector)], common::SectorKeys{});
        EXPECT_EQ(report.image.blocks[static_cast<std::size_t>(layout.firstBlock(3))][0], 0x33);
        for (int b = layout.firstBlock(unknownSector); b <= layout.trailer(unknownSector); ++b) {
            EXPECT_TRUE(report.image.isUnread(b));
            EXPECT_EQ(report.image.blocks[static_cast<std::size_t>(b)], common::ImageBlock{});
        }
        // The sectors read are as on the card.
        EXPECT_EQ(report.image.blocks[static_cast<std::size_t>(layout.trailer(7))],
                  onCard(layout.trailer(7)));
    }
}

TEST_F(CardTransfer, KeyBReadsWhatKeyAMayNot) {
    place(CardType::MifareOne);
    lock(2, kKeyA, kKeyB, {3, 3, 3, 3}); // data and access bits for key B only; key B not readable
    vqemu::setCardBlock(card, 9, {0x99});
    dump::KeyRing keys;
    keys.addForAll(kKeyA);
    keys.addForAll(kKeyB);
    const dump::ReadReport report = dump::readCard(reader, found, keys);
    EXPECT_TRUE(report.unreadSectors.empty());
    EXPECT_EQ(report.image.blocks[9][0], 0x99);
    // The trailer as the card holds it: both keys put in where the card hides them.
    EXPECT_EQ(report.image.blocks[11], onCard(11));

    // Key A alone reads nothing of the sector but is still a key found.
    const dump::ReadReport withA = dump::readCard(reader, found, [] {
        dump::KeyRing k;
        k.addForAll(kKeyA);
        return k;
    }());
    EXPECT_EQ(withA.unreadSectors, std::vector<int>{2});
    EXPECT_TRUE(withA.image.keys[2].a.known);
    EXPECT_FALSE(withA.image.keys[2].b.known);
    EXPECT_FALSE(withA.image.isUnread(11)); // the trailer's access bits are for either key to read
    EXPECT_TRUE(withA.image.isUnread(9));
}

TEST_F(CardTransfer, ACardLeavingTheFieldLeavesTheRestUnread) {
    place(CardType::MifareOne);
    vqemu::leaveFieldAfter(card, 40);
    const dump::ReadReport report = dump::readCard(reader, found, {});
    EXPECT_TRUE(report.cardLost);
    ASSERT_FALSE(report.unreadSectors.empty());
    EXPECT_EQ(report.unreadSectors.back(), 15);
    EXPECT_LT(report.sectorsRead, 16);
    EXPECT_EQ(report.sectorsRead + static_cast<int>(report.unreadSectors.size()), 16);
}

TEST_F(CardTransfer, ProgressTellsEachSectorOfAPass) {
    place(CardType::MifareS70);
    std::vector<std::pair<int, int>> told;
    const dump::Progress progress{[&](int sector, int sectors) { told.emplace_back(sector, sectors); }};
    std::vector<std::pair<int, int>> forty;
    for (int s = 0; s < 40; ++s)
        forty.emplace_back(s, 40);

    const CardImage image = dump::readCard(reader, found, {}, progress).image;
    EXPECT_EQ(told, forty);
    told.clear();
    dump::writeCard(reader, found, image, {}, {}, progress);
    EXPECT_EQ(told, forty);

    // A card that leaves ends the pass, and its progress, at the sector it left in.
    told.clear();
    vqemu::leaveFieldAfter(card, 40);
    const dump::ReadReport lost = dump::readCard(reader, found, {}, progress);
    ASSERT_TRUE(lost.cardLost);
    ASSERT_FALSE(told.empty());
    EXPECT_LT(told.size(), 40u);
    EXPECT_TRUE(std::equal(told.begin(), told.end(), forty.begin()));
    EXPECT_EQ(lost.unreadSectors.back(), 39);
}

TEST_F(CardTransfer, WritesAChangedImageBackWithinTheRules) {
    place(CardType::MifareS70);
    CardImage image = dump::readCard(reader, found, {}).image;
    const std::vector<std::uint8_t> before = cardMemory();
    image.blocks[0].fill(0xEE);   // block 0: never written
    image.blocks[1].fill(0x11);   // sector 0
    image.blocks[200].fill(0x22); // a large sector
    image.blocks[254].fill(0x33); // the last data block
    image.blocks[7][0] = 0xA1;    // a trailer's key A

    // Data blocks only.
    dump::WriteReport report = dump::writeCard(reader, found, image, {}, {});
    EXPECT_TRUE(report.failedSectors.empty());
    EXPECT_EQ(report.sectorsWritten, 40);
    EXPECT_EQ(report.blocksWritten, 256 - 40 - 1);
    EXPECT_EQ(onCard(1), image.blocks[1]);
    EXPECT_EQ(onCard(200), image.blocks[200]);
    EXPECT_EQ(onCard(254), image.blocks[254]);
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 16, onCard(0).begin()));
    EXPECT_EQ(onCard(7)[0], 0x5E);

    // With the trailers: the new key A is on the card, and reads the same image back.
    report = dump::writeCard(reader, found, image, {}, withTrailers());
    EXPECT_TRUE(report.failedSectors.empty());
    EXPECT_EQ(report.blocksWritten, 256 - 1);
    EXPECT_EQ(onCard(7)[0], 0xA1);
    dump::KeyRing keys;
    keys.addForSector(1, {0xA1, 0x2D, 0x9C, 0x41, 0x7A, 0x0B});
    CardImage again = dump::readCard(reader, found, keys).image;
    image.blocks[0] = again.blocks[0];
    EXPECT_EQ(again.bytes(), image.bytes());
}

// In each sector the data blocks go first, each read back as it is written,
// and the trailer last, proved by its new key before the next sector.
TEST_F(CardTransfer, EachSectorsDataFirstEachReadBackThenItsTrailer) {
    place(CardType::MifareOne);
    CardImage image = dump::readCard(reader, found, {}).image;
    image.blocks[4].fill(0x44);
    image.blocks[7][0] = 0xA1; // sector 1's new key A
    vqemu::setCallLogging(true);
    vqemu::clearCallLog();
    const dump::WriteReport report = dump::writeCard(reader, found, image, {}, withTrailers());
    EXPECT_TRUE(report.failedSectors.empty());
    EXPECT_EQ(report.blocksWritten, 63);
    EXPECT_EQ(report.blocksVerified, 63);
    std::vector<std::string> sector1;
    for (const vqemu::CallRecord& r : vqemu::callLog()) {
        if (r.operation != "vq_write" && r.operation != "vq_read" &&
            r.operation != "vq_authentication_passaddr")
            continue;
        const std::string block = r.args.at(r.operation == "vq_authentication_passaddr" ? 2 : 1);
        if (block < "4" || block > "7" || block.size() != 1) continue;
        sector1.push_back(r.operation.substr(3) + " " + block);
    }
    // The authentications before the first write find the key; the one after the trailer proves the new key
    // A.
    const auto firstWrite = std::ranges::find(sector1, "write 4");
    ASSERT_NE(firstWrite, sector1.end());
    EXPECT_EQ(std::vector<std::string>(firstWrite, sector1.end()),
              (std::vector<std::string>{"write 4", "read 4", "write 5", "read 5", "write 6", "read 6",
                                        "write 7", "authentication_passaddr 4", "read 7"}));
    EXPECT_EQ(onCard(7)[0], 0xA1);
    EXPECT_EQ(onCard(4), image.blocks[4]);

    // A block that takes no write is found on reading it back.
    ASSERT_TRUE(vqemu::setStuckBlock(card, 9, true));
    image.blocks[9].fill(0x99);
    const dump::WriteReport stuck = dump::writeCard(reader, found, image, {}, {});
    ASSERT_EQ(stuck.mismatched.size(), 1u);
    EXPECT_EQ(stuck.mismatched[0].block, 9);
    EXPECT_EQ(stuck.failedSectors, std::vector<int>{2});
    EXPECT_EQ(stuck.blocks[9].outcome, "differs");
}

TEST_F(CardTransfer, MalformedTrailersAndUnreadBlocksAreNeverWritten) {
    place(CardType::MifareOne);
    CardImage image = dump::readCard(reader, found, {}).image;
    image.blocks[19][6] ^= 0x01; // sector 4's access bits no longer match their inverted copy
    image.blocks[21].fill(0x21);
    for (int b = 24; b < 28; ++b) { // sector 6 not read: zeros in the image
        image.blocks[static_cast<std::size_t>(b)] = {};
        image.unread[static_cast<std::size_t>(b)] = 1;
    }
    vqemu::setCardBlock(card, 25, {0x25});
    lock(9, kUnknown, kUnknown);
    EXPECT_EQ(dump::sectorsWithMalformedTrailers(image), std::vector<int>{4});

    const auto trailer4 = onCard(19);
    const dump::WriteReport report = dump::writeCard(reader, found, image, {}, withTrailers());
    EXPECT_EQ(report.failedSectors, (std::vector<int>{4, 9}));
    EXPECT_EQ(report.skippedSectors, std::vector<int>{6});
    EXPECT_EQ(onCard(19), trailer4);
    EXPECT_EQ(onCard(20), image.blocks[20]); // the sector's data blocks are written all the same
    EXPECT_EQ(onCard(21), image.blocks[21]);
    EXPECT_EQ(onCard(25)[0], 0x25);
}

TEST(ZeroTrailers, MarkTheirSectorsNotRead) {
    // A large sector of the S70 and a small one; a trailer with a single byte set is a trailer read.
    CardImage image = common::blankImage(CardType::MifareS70);
    for (int s = 0; s < 40; ++s)
        image.blocks[static_cast<std::size_t>(image.layout().trailer(s))][9] = 0x69;
    image.blocks[static_cast<std::size_t>(image.layout().trailer(3))] = {};
    image.blocks[static_cast<std::size_t>(image.layout().trailer(33))] = {};
    dump::markZeroTrailersUnread(image);
    EXPECT_EQ(image.unreadSectors(), (std::vector<int>{3, 33}));
    EXPECT_EQ(std::count(image.unread.begin(), image.unread.end(), 1), 4 + 16);
}

TEST_F(CardTransfer, FindsNoCardOrAnotherKind) {
    reader = readerapi::Reader::open(VQRF32_USB, 115200);
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(dump::findCard(reader).outcome, dump::CardFound::Outcome::NoCard);
    EXPECT_EQ(dump::findCard(reader).status, 1);
    vqemu::placeCard(CardType::Ultralight);
    const dump::CardFound ultralight = dump::findCard(reader);
    EXPECT_EQ(ultralight.outcome, dump::CardFound::Outcome::NotClassic);
    EXPECT_EQ(ultralight.tagType, 0x0044);
    vqemu::clearField();
    vqemu::placeCard(CardType::Fm11rf32);
    EXPECT_EQ(dump::findCard(reader).type, CardType::Fm11rf32);
}

TEST(KeyRing, SectorKeyFirstThenGivenKeysThenTheFactoryKeyEachOnce) {
    dump::KeyRing keys;
    keys.addForAll(kKeyA);
    keys.addForSector(2, kKeyB);
    keys.addForAll(common::kFactoryKey);
    keys.addForAll(kKeyB);
    EXPECT_EQ(keys.forSector(2), (std::vector<SectorKey>{kKeyB, kKeyA, common::kFactoryKey}));
    EXPECT_EQ(keys.forSector(3), (std::vector<SectorKey>{kKeyA, common::kFactoryKey, kKeyB}));
    EXPECT_EQ(dump::KeyRing{}.forSector(0), std::vector<SectorKey>{common::kFactoryKey});
}

} // namespace
