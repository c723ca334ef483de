// taplab-dump diff: two images compared sector by sector, as text and as JSON.
#include "dump/image_diff.h"

#include "common/access_bits.h"
#include "common/image_file.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using common::CardImage;
using common::CardType;
using common::ImageBlock;
using common::SectorKey;

constexpr SectorKey kFactory = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr SectorKey kOther = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
constexpr std::array<std::uint8_t, 4> kTransport = {0, 0, 0, 1}; // data 000, trailer 001

ImageBlock trailer(const SectorKey& a, std::array<std::uint8_t, 4> conditions = kTransport,
                   std::uint8_t purposeByte = 0x69, const SectorKey& b = kFactory) {
    ImageBlock t{};
    std::ranges::copy(a, t.begin());
    std::ranges::copy(common::encodeAccessBits(conditions), t.begin() + 6);
    t[9] = purposeByte;
    std::ranges::copy(b, t.begin() + 10);
    return t;
}

// Serial 8A513CD4 with its BCC 33, SAK 08, ATQA 0004; the factory key and
// the transport conditions in every trailer. Raw images record no keys.
CardImage factoryCard(CardType type = CardType::MifareOne) {
    CardImage image = common::blankImage(type);
    image.blocks[0] = {0x8A, 0x51, 0x3C, 0xD4, 0x33, 0x08, 0x04, 0x00,
                       'T',  'A',  'P',  'L',  'A',  'B',  '2',  '6'};
    image.blocks[0][5] = common::cardFamily(type).size;
    image.serial = {0x8A, 0x51, 0x3C, 0xD4};
    const common::SectorLayout layout = image.layout();
    for (int s = 0; s < layout.sectorCount(); ++s)
        image.blocks[static_cast<std::size_t>(layout.trailer(s))] = trailer(kFactory);
    return image;
}

// The same card as a JSON image of a read that found both keys of every sector.
CardImage withKeysFound(CardImage image) {
    for (auto& keys : image.keys)
        keys = {{true, kFactory}, {true, kFactory}};
    return image;
}

void markUnread(CardImage& image, int first, int last) {
    for (int b = first; b <= last; ++b)
        image.unread[static_cast<std::size_t>(b)] = 1;
}

ImageBlock& block(CardImage& image, int b) {
    return image.blocks[static_cast<std::size_t>(b)];
}

// 100 at address 5, in the value format.
constexpr ImageBlock kValue100 = {0x64, 0x00, 0x00, 0x00, 0x9B, 0xFF, 0xFF, 0xFF,
                                  0x64, 0x00, 0x00, 0x00, 0x05, 0xFA, 0x05, 0xFA};
// -2 at address 5.
constexpr ImageBlock kValueMinus2 = {0xFE, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00,
                                     0xFE, 0xFF, 0xFF, 0xFF, 0x05, 0xFA, 0x05, 0xFA};

// A MAD v1 giving sectors 1-15 to NDEF (E103), card publisher sector 1: the
// directory of a card formatted for NDEF, CRC 14.
void putNdefMad(CardImage& image) {
    block(image, 1) = {0x14, 0x01, 0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1,
                       0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1};
    block(image, 2) = {0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1,
                       0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1, 0x03, 0xE1};
    block(image, 3)[9] = 0xC1;
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::vector<int> differingSectors(const dump::ImageDiff& diff) {
    std::vector<int> sectors;
    for (const auto& s : diff.sectors)
        if (!s.identical()) sectors.push_back(s.sector);
    return sectors;
}

TEST(ImageDiff, DecodesValueAndManufacturerBlocks) {
    struct Case {
        const char* what;
        ImageBlock bytes;
        std::int32_t value;
        std::uint8_t address;
        const char* flaw;
    };
    auto brokenCopy = kValue100;
    brokenCopy[8] = 0x65;
    auto brokenAddress = kValue100;
    brokenAddress[15] = 0x05;
    const Case cases[] = {
        {"well formed", kValue100, 100, 5, ""},
        {"negative", kValueMinus2, -2, 5, ""},
        {"zeros", ImageBlock{}, 0, 0, "the inverted value does not match"},
        {"second copy", brokenCopy, 100, 5, "the two copies of the value differ"},
        {"address", brokenAddress, 100, 5, "the address bytes do not match"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dump::ValueBlock v = dump::decodeValueBlock(c.bytes);
        EXPECT_EQ(v.value, c.value);
        EXPECT_EQ(v.address, c.address);
        EXPECT_EQ(v.flaw, c.flaw);
    }

    const dump::ManufacturerBlock m = dump::decodeManufacturerBlock(factoryCard().blocks[0]);
    EXPECT_EQ(m.serial, (std::array<std::uint8_t, 4>{0x8A, 0x51, 0x3C, 0xD4}));
    EXPECT_TRUE(m.bccGood());
    EXPECT_EQ(m.sak, 0x08);
    EXPECT_EQ(m.atqa, 0x0004);

    // The MAD checksums of cards formatted for NDEF, v1 and v2.
    std::vector<std::uint8_t> mad1{0x01}, mad2{0x01};
    for (int i = 0; i < 15; ++i)
        mad1.insert(mad1.end(), {0x03, 0xE1});
    for (int i = 0; i < 23; ++i)
        mad2.insert(mad2.end(), {0x03, 0xE1});
    EXPECT_EQ(dump::madCrc(mad1), 0x14);
    EXPECT_EQ(dump::madCrc(mad2), 0xE8);
}

// One change in image B at a time: the sector it shows in, the blocks that
// differ, and the lines an operator reads.
TEST(ImageDiff, ShowsEachChangeInItsSector) {
    struct Case {
        const char* what;
        std::function<void(CardImage&)> before, after;
        int sector;
        int blocksDiffering;
        std::vector<std::string> lines;
    };
    const auto none = [](CardImage&) {};
    const Case cases[] = {
        {"a value spent",
         [](CardImage& a) { block(a, 5) = kValue100; },
         [](CardImage& b) { block(b, 5) = kValueMinus2; },
         1,
         1,
         {"sector 1 (blocks 4-7): 1 block differs\n  block 5\n"
          "    A  640000009BFFFFFF6400000005FA05FA  value 100, address 5, well formed\n"
          "    B  FEFFFFFF01000000FEFFFFFF05FA05FA  value -2, address 5, well formed\n"}},
        {"a value block broken",
         [](CardImage& a) { block(a, 5) = kValue100; },
         [](CardImage& b) {
             block(b, 5) = kValue100;
             block(b, 5)[4] = 0x9C;
         },
         1,
         1,
         {"value 100, address 5, not well formed: the inverted value does not match"}},
        {"a block given the rights of a value block, its zeros decoded",
         none,
         [](CardImage& b) {
             block(b, 9) = {1};
             block(b, 11) = trailer(kFactory, {0, 6, 0, 1});
         },
         2,
         2,
         {"  block 9\n    A  00000000000000000000000000000000  value 0, address 0, not well formed: the "
          "inverted value does not match\n",
          "    access  read A|B, write A|B, increment A|B, decrement A|B\n"
          "        ->  read A|B, write B, increment B, decrement A|B\n"}},
        {"write taken away",
         [](CardImage& a) {
             block(a, 15) = trailer(kFactory, {0, 4, 0, 1});
         },
         [](CardImage& b) {
             block(b, 15) = trailer(kFactory, {0, 2, 0, 1});
         },
         3,
         1,
         {"  block 13\n    access  read A|B, write B\n        ->  read A|B, write never\n",
          "  block 15 (trailer)\n    A  FFFFFFFFFFFFFD278069FFFFFFFFFFFF\n    B  "
          "FFFFFFFFFFFFDF078269FFFFFFFFFFFF\n"}},
        {"the trailer's own rights",
         none,
         [](CardImage& b) {
             block(b, 19) = trailer(kFactory, {0, 0, 0, 3});
         },
         4,
         1,
         {"    access  key A write A, access bits read A, access bits write A, key B read A, key B write A\n"
          "        ->  key A write B, access bits read A|B, access bits write B, key B read never, key B "
          "write B\n"}},
        {"malformed access bits",
         none,
         [](CardImage& b) { block(b, 23)[6] = 0x00; },
         5,
         1,
         {"        ->  none: the access bits are malformed, which locks the sector\n"}},
        {"a key changed",
         none,
         [](CardImage& b) { block(b, 27) = trailer(kFactory, kTransport, 0x69, kOther); },
         6,
         1,
         {"sector 6 (blocks 24-27): 1 block differs\n  key B: FFFFFFFFFFFF -> B0B1B2B3B4B5\n"}},
        {"block 0 with a bad BCC",
         none,
         [](CardImage& b) { block(b, 0)[4] = 0x00; },
         0,
         1,
         {"    A  8A513CD4330804005441504C41423236  serial 8A513CD4, BCC 33 good, SAK 08, ATQA 0004\n"
          "    B  8A513CD4000804005441504C41423236  serial 8A513CD4, BCC 00 bad (should be 33), SAK 08, "
          "ATQA 0004\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CardImage a = factoryCard();
        c.before(a);
        CardImage b = a;
        c.after(b);
        const dump::ImageDiff diff = dump::compareImages(a, b);
        EXPECT_FALSE(diff.equal());
        EXPECT_EQ(differingSectors(diff), std::vector<int>{c.sector});
        EXPECT_EQ(diff.blocksDiffering, c.blocksDiffering);
        const std::string text = dump::diffText(diff, "a.mfd", "b.mfd", false);
        for (const std::string& line : c.lines)
            EXPECT_TRUE(contains(text, line)) << text;
        // A block whose rights stayed and whose bytes did not change is never listed.
        for (const auto& d : diff.sectors[static_cast<std::size_t>(c.sector)].blocks)
            EXPECT_TRUE(d.contentsDiffer || d.rightsDiffer()) << d.block;
    }
}

TEST(ImageDiff, KeysAsEachImageKnowsThem) {
    // A read that found key A alone in sector 2, whose conditions keep key B
    // secret, and key B alone in sector 3: the zeros in the trailers are what
    // the card did not give out.
    CardImage read = withKeysFound(factoryCard());
    read.keys[2].b = {};
    block(read, 11) = trailer(kFactory, {0, 0, 0, 3}, 0x69, SectorKey{});
    read.keys[3].a = {};
    std::fill_n(block(read, 15).begin(), 6, 0);
    // Key B readable with key A (trailer condition 000): the card gave its bytes out.
    read.keys[4].b = {};
    block(read, 19) = trailer(kFactory, {0, 0, 0, 0}, 0x69, kOther);

    struct Case {
        int sector;
        common::SectorKeys known;
    };
    const Case cases[] = {
        {1, {{true, kFactory}, {true, kFactory}}},
        {2, {{true, kFactory}, {}}},
        {3, {{}, {true, kFactory}}},
        {4, {{true, kFactory}, {true, kOther}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sector);
        EXPECT_EQ(dump::knownKeys(read, c.sector), c.known);
    }
    // An image that records no keys knows its trailers' bytes, zeros too.
    CardImage raw = read;
    raw.keys = common::blankImage(CardType::MifareOne).keys;
    EXPECT_EQ(dump::knownKeys(raw, 2), (common::SectorKeys{{true, kFactory}, {true, {}}}));
    markUnread(raw, 8, 11);
    EXPECT_EQ(dump::knownKeys(raw, 2), common::SectorKeys{});

    // Compared with the card read whole: the keys not found are unknown, never zeros.
    const dump::ImageDiff diff = dump::compareImages(withKeysFound(factoryCard()), read);
    EXPECT_EQ(differingSectors(diff), (std::vector<int>{2, 3, 4}));
    const std::string text = dump::diffText(diff, "whole.json", "read.json", true);
    EXPECT_TRUE(contains(text, "sector 2 (blocks 8-11): 1 block differs\n  key B: FFFFFFFFFFFF -> unknown\n"))
        << text;
    EXPECT_TRUE(
        contains(text, "sector 3 (blocks 12-15): 1 block differs\n  key A: FFFFFFFFFFFF -> unknown\n"))
        << text;
    EXPECT_TRUE(contains(text, "  key B: FFFFFFFFFFFF -> B0B1B2B3B4B5\n")) << text;
    EXPECT_FALSE(contains(text, "-> 000000000000")) << text;

    // Keys recorded apart from the blocks differ on their own.
    CardImage other = withKeysFound(factoryCard());
    other.keys[7].a = {true, kOther};
    const dump::ImageDiff keysOnly = dump::compareImages(withKeysFound(factoryCard()), other);
    EXPECT_EQ(keysOnly.blocksDiffering, 0);
    EXPECT_FALSE(keysOnly.equal());
    EXPECT_TRUE(
        contains(dump::diffText(keysOnly, "a", "b", true),
                 "sector 7 (blocks 28-31): the keys differ\n  key A: FFFFFFFFFFFF -> B0B1B2B3B4B5\n"));
}

TEST(ImageDiff, BlocksNotReadAreUnknown) {
    CardImage a = factoryCard();
    CardImage b = a;
    markUnread(a, 17, 17); // a data block of sector 4, read in B only
    markUnread(b, 20, 23); // sector 5 whole, trailer too
    markUnread(a, 24, 27); // sector 6 in neither
    markUnread(b, 24, 27);
    block(b, 28) = {0x42}; // and a real difference beside them
    markUnread(a, 29, 29); // sector 7: unread in both, the trailer read
    markUnread(b, 29, 29);

    const dump::ImageDiff diff = dump::compareImages(a, b);
    EXPECT_EQ(differingSectors(diff), (std::vector<int>{4, 5, 7}));
    EXPECT_EQ(diff.blocksDiffering, 6);
    EXPECT_EQ(diff.readInOneOnly, 5);
    EXPECT_EQ(diff.unreadInBoth, 5);
    const auto& sector5 = diff.sectors[5];
    ASSERT_EQ(sector5.blocks.size(), 4u);
    EXPECT_FALSE(sector5.blocks[0].b.has_value());
    EXPECT_EQ(sector5.blocks[0].rightsB.state, dump::BlockRights::State::TrailerNotRead);
    ASSERT_EQ(sector5.keys.size(), 2u);
    EXPECT_FALSE(sector5.keys[0].b.has_value());

    const std::string text = dump::diffText(diff, "a.json", "b.json", false);
    EXPECT_TRUE(contains(text,
                         "A: a.json (MIFARE ONE, card 8A513CD4)\nB: b.json (MIFARE ONE, card 8A513CD4)\n"
                         "6 of 64 blocks differ (9.4%), 5 of them read in only one image; 5 blocks "
                         "read in neither; the keys differ in 1 sector\n"))
        << text;
    EXPECT_TRUE(contains(text, "sector 4 (blocks 16-19): 1 block differs\n  block 17\n"
                               "    A  unknown: not read\n    B  00000000000000000000000000000000\n"))
        << text;
    EXPECT_TRUE(contains(text, "  key A: FFFFFFFFFFFF -> unknown\n  key B: FFFFFFFFFFFF -> unknown\n"))
        << text;
    EXPECT_TRUE(contains(text, "    access  read A|B, write A|B, increment A|B, decrement A|B\n"
                               "        ->  unknown: the trailer was not read\n"))
        << text;
    EXPECT_TRUE(contains(text, "sector 6 (blocks 24-27): no difference, not read in either image\n")) << text;
    EXPECT_TRUE(contains(text, "sector 7 (blocks 28-31): 1 block differs, 1 read in neither image\n"))
        << text;
    EXPECT_TRUE(contains(text, "sector 3 (blocks 12-15): identical\n")) << text;
    EXPECT_FALSE(contains(dump::diffText(diff, "a", "b", true), "identical")) << "hidden when asked";
}

TEST(ImageDiff, MadInSectorZeroAndSixteen) {
    CardImage a = factoryCard();
    putNdefMad(a);

    CardImage entry = a; // sector 2 freed without the CRC following
    block(entry, 1)[4] = 0x00;
    block(entry, 1)[5] = 0x00;
    CardImage gone = a; // no longer announced
    block(gone, 3)[9] = 0x69;

    struct Case {
        const char* what;
        CardImage b;
        std::string lines;
    };
    const Case cases[] = {
        {"an entry", entry,
         "  MAD v1\n    A  general purpose byte C1, CRC 14 good, info 01: card publisher sector 1\n"
         "    B  general purpose byte C1, CRC 14 bad (should be 27), info 01: card publisher sector 1\n"
         "    sector 2: E103 NDEF -> 0000 free\n"},
        {"no longer announced", gone,
         "    B  none (general purpose byte 69)\n    sector 1: E103 NDEF -> none\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dump::ImageDiff diff = dump::compareImages(a, c.b);
        EXPECT_EQ(differingSectors(diff), std::vector<int>{0});
        ASSERT_TRUE(diff.sectors[0].mad.has_value());
        EXPECT_EQ(diff.sectors[0].mad->version, 1);
        const std::string text = dump::diffText(diff, "a", "b", true);
        EXPECT_TRUE(contains(text, c.lines)) << text;
    }
    // Without a MAD on either side, sector 0's blocks 1 and 2 are plain data.
    CardImage plain = factoryCard();
    block(plain, 1) = {0x14};
    EXPECT_FALSE(dump::compareImages(factoryCard(), plain).sectors[0].mad.has_value());

    // A 4 KB card announces version 2, in sector 16 for sectors 17-39.
    CardImage s70 = factoryCard(CardType::MifareS70);
    putNdefMad(s70);
    block(s70, 3)[9] = 0xC2;
    block(s70, 64) = {0xE8, 0x01};
    for (int i = 2; i < 48; i += 2) {
        block(s70, 64 + i / 16)[static_cast<std::size_t>(i % 16)] = 0x03;
        block(s70, 64 + i / 16)[static_cast<std::size_t>(i % 16 + 1)] = 0xE1;
    }
    ASSERT_EQ(dump::madOf(s70, 2).state, dump::MadSide::State::Present);
    EXPECT_TRUE(dump::madOf(s70, 2).mad.crcGood());
    CardImage s70b = s70;
    block(s70b, 64)[0] = 0xFB; // sector 17 freed, the CRC following
    block(s70b, 64)[2] = 0x00;
    block(s70b, 64)[3] = 0x00;
    const dump::ImageDiff diff = dump::compareImages(s70, s70b);
    EXPECT_EQ(differingSectors(diff), std::vector<int>{16});
    ASSERT_TRUE(diff.sectors[16].mad.has_value());
    EXPECT_EQ(diff.sectors[16].mad->version, 2);
    EXPECT_TRUE(contains(dump::diffText(diff, "a", "b", true),
                         "    B  general purpose byte C2, CRC FB good, info 01: card publisher sector 1\n"
                         "    sector 17: E103 NDEF -> 0000 free\n"));
    // A 1 KB card has no sector 16 to hold one.
    CardImage m1 = a;
    block(m1, 3)[9] = 0xC2;
    EXPECT_EQ(dump::madOf(m1, 1).state, dump::MadSide::State::Present);
    EXPECT_EQ(dump::madOf(m1, 2).state, dump::MadSide::State::Absent);
}

class ImageDiffFiles : public ::testing::Test {
protected:
    std::string path(const char* name) const {
        return QDir(dir.path()).filePath(QLatin1String(name)).toStdString();
    }
    std::string save(const char* name, const CardImage& image) const {
        EXPECT_EQ(common::writeImageFile(path(name), image), "");
        return path(name);
    }
    QTemporaryDir dir;
};

TEST_F(ImageDiffFiles, ExitStatuses) {
    CardImage card = factoryCard();
    CardImage changed = card;
    block(changed, 5) = kValue100;
    CardImage partly = withKeysFound(card); // sector 9 not read: zeros in raw and .eml files
    markUnread(partly, 36, 39);
    partly.keys[9] = {};
    CardImage fm = factoryCard(CardType::Fm11rf32);
    CardImage s70 = fm;
    s70.type = CardType::MifareS70;
    s70.keys.resize(40);

    const std::string cardJson = save("card.json", card), cardEml = save("card.eml", card);
    const std::string changedMfd = save("changed.mfd", changed);
    const std::string partlyJson = save("partly.json", partly), partlyBin = save("partly.bin", partly);
    const std::string s70Json = save("s70.json", s70), fmBin = save("fm.bin", fm);
    const std::string m1Bin = save("m1.bin", card);
    const std::string s70Bin = save("s70.bin", factoryCard(CardType::MifareS70));

    struct Case {
        const char* what;
        std::string a, b;
        std::optional<CardType> type;
        int status;
        std::string output; // in the text, or the message
    };
    const Case cases[] = {
        {"equal in two formats", cardJson, cardEml, {}, 0, "0 of 64 blocks differ (0.0%)\n"},
        {"a sector of zeros in a raw file is one not read",
         partlyBin,
         partlyJson,
         {},
         0,
         "sector 9 (blocks 36-39): no difference, not read in either image\n"},
        {"a block changed", cardEml, changedMfd, {}, 1, "1 of 64 blocks differ (1.6%)\n"},
        {"raw 4 KB bytes take the JSON image's card", fmBin, s70Json, {}, 0, "(MIFARE1 S70, card 8A513CD4)"},
        {"or the type given", fmBin, fmBin, CardType::MifareS70, 0, "(MIFARE1 S70, card 8A513CD4)"},
        {"two card types",
         cardJson,
         s70Json,
         {},
         2,
         cardJson + " is an image of a MIFARE ONE card, " + s70Json +
             " of a MIFARE1 S70 card: only images of one card type can be compared"},
        {"two raw 4 KB images whose block 0 tells two cards",
         fmBin,
         s70Bin,
         {},
         2,
         "(block 0 of a 4096-byte raw or .eml image tells an FM11RF32 from an S70 unless the type is given)"},
        {"not an image's extension",
         cardJson,
         path("card.txt"),
         {},
         2,
         path("card.txt") + ": the extension says the format: .mfd, .bin, .eml or .json"},
        {"a type without sectors", cardJson, cardJson, CardType::Ultralight, 2,
         "the card type of an image is m1, s70 or fm11rf32"},
        {"a file missing", path("missing.json"), cardJson, {}, 3, "cannot open " + path("missing.json")},
        {"a file that is no image",
         m1Bin,
         path("bad.bin"),
         {},
         3,
         path("bad.bin") + ": the file is 512 bytes long"},
    };
    {
        // Half an image: the reader's own message.
        QFile bad(QString::fromStdString(path("bad.bin")));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(512, '\0'));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "stale", err = "stale";
        dump::DiffOptions options;
        options.type = c.type;
        EXPECT_EQ(dump::runDiff(c.a, c.b, options, out, err), c.status);
        if (c.status < 2) {
            EXPECT_EQ(err, "");
            EXPECT_TRUE(contains(out, c.output)) << out;
        } else {
            EXPECT_EQ(out, "");
            EXPECT_TRUE(contains(err, c.output)) << err;
            EXPECT_NE(err, "");
            EXPECT_EQ(std::ranges::count(err, '\n'), 0) << err;
        }
    }
}

TEST_F(ImageDiffFiles, JsonParsesBack) {
    CardImage a = withKeysFound(factoryCard());
    putNdefMad(a);
    block(a, 5) = kValue100;
    CardImage b = a;
    block(b, 0)[4] = 0x00;
    block(b, 5) = kValueMinus2;
    b.keys[2].a = {};
    std::fill_n(block(b, 11).begin(), 6, 0);
    markUnread(b, 13, 13);
    const std::string fileA = save("a.json", a), fileB = save("b.json", b);

    std::string out, err;
    dump::DiffOptions options;
    options.json = true;
    options.hideIdentical = true;
    ASSERT_EQ(dump::runDiff(fileA, fileB, options, out, err), 1) << err;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << out;
    const QJsonObject root = document.object();
    EXPECT_EQ(root["format"].toString(), "taplab-image-diff");
    EXPECT_EQ(root["version"].toInt(), 1);
    EXPECT_EQ(root["a"]["file"].toString().toStdString(), fileA);
    EXPECT_EQ(root["a"]["card"].toString(), "m1");
    EXPECT_EQ(root["b"]["serial"].toString(), "8A513CD4");
    EXPECT_FALSE(root["equal"].toBool());
    EXPECT_EQ(root["blocks"].toInt(), 64);
    EXPECT_EQ(root["blocksDiffering"].toInt(), 4);
    EXPECT_DOUBLE_EQ(root["share"].toDouble(), 4.0 / 64);
    EXPECT_EQ(root["readInOneOnly"].toInt(), 1);

    const QJsonArray sectors = root["sectors"].toArray();
    ASSERT_EQ(sectors.size(), 4) << "identical sectors left out";
    const QJsonObject s0 = sectors[0].toObject(), s1 = sectors[1].toObject();
    const QJsonObject s2 = sectors[2].toObject(), s3 = sectors[3].toObject();
    EXPECT_EQ(s0["sector"].toInt(), 0);
    EXPECT_EQ(s1["sector"].toInt(), 1);
    EXPECT_EQ(s2["sector"].toInt(), 2);
    EXPECT_EQ(s3["sector"].toInt(), 3);

    const QJsonObject block0 = s0["blocks"][0].toObject();
    EXPECT_EQ(block0["kind"].toString(), "manufacturer");
    EXPECT_TRUE(block0["manufacturer"]["a"]["bccGood"].toBool());
    EXPECT_FALSE(block0["manufacturer"]["b"]["bccGood"].toBool());
    EXPECT_EQ(block0["manufacturer"]["b"]["expectedBcc"].toString(), "33");
    EXPECT_TRUE(s0["mad"].isNull()) << "the MAD did not change";

    const QJsonObject block5 = s1["blocks"][0].toObject();
    EXPECT_EQ(block5["block"].toInt(), 5);
    EXPECT_EQ(block5["bytes"]["a"].toString(), "640000009BFFFFFF6400000005FA05FA");
    EXPECT_EQ(block5["value"]["b"]["value"].toInt(), -2);
    EXPECT_TRUE(block5["value"]["b"]["wellFormed"].toBool());
    EXPECT_EQ(block5["access"]["a"]["rights"].toString(),
              "read A|B, write A|B, increment A|B, decrement A|B");
    EXPECT_EQ(block5["access"]["a"]["condition"].toInt(), 0);

    const QJsonArray keys = s2["keys"].toArray();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0]["key"].toString(), "A");
    EXPECT_EQ(keys[0]["a"].toString(), "FFFFFFFFFFFF");
    EXPECT_TRUE(keys[0]["b"].isNull()) << "an unknown key is null, never zeros";
    EXPECT_EQ(s3["access"]["a"].toString().toStdString().rfind("data: read A|B, write A|B", 0), 0u);

    // Block 13 read in A only: null on B's side.
    const QJsonObject block13 = s3["blocks"][0].toObject();
    EXPECT_EQ(block13["block"].toInt(), 13);
    EXPECT_EQ(block13["bytes"]["a"].toString(), "00000000000000000000000000000000");
    EXPECT_TRUE(block13["bytes"]["b"].isNull());

    options.hideIdentical = false;
    ASSERT_EQ(dump::runDiff(fileA, fileB, options, out, err), 1);
    const QJsonArray all = QJsonDocument::fromJson(QByteArray::fromStdString(out))["sectors"].toArray();
    ASSERT_EQ(all.size(), 16);
    EXPECT_TRUE(all[4]["identical"].toBool());
    EXPECT_TRUE(all[4]["blocks"].toArray().isEmpty());

    // And a MAD that changed, in its own member.
    CardImage c = a;
    block(c, 3)[9] = 0x69;
    ASSERT_EQ(dump::runDiff(fileA, save("c.json", c), options, out, err), 1);
    const QJsonObject mad =
        QJsonDocument::fromJson(QByteArray::fromStdString(out))["sectors"][0]["mad"].toObject();
    EXPECT_EQ(mad["version"].toInt(), 1);
    EXPECT_EQ(mad["a"]["state"].toString(), "present");
    EXPECT_EQ(mad["a"]["crc"].toString(), "14");
    EXPECT_EQ(mad["a"]["applications"][1]["aid"].toString(), "E103");
    EXPECT_EQ(mad["a"]["applications"][1]["sector"].toInt(), 2);
    EXPECT_EQ(mad["b"]["state"].toString(), "absent");
}

} // namespace
