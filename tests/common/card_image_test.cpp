#include "common/image_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using common::CardImage;
using common::CardType;
using common::ImageFormat;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every byte different from its neighbours, keys found in some sectors, and
// (where asked) one sector not read.
CardImage patterned(CardType type, bool withUnread) {
    CardImage image = common::blankImage(type);
    std::mt19937 rng(static_cast<unsigned>(type) + 7);
    for (auto& block : image.blocks)
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng());
    std::copy_n(image.blocks[0].begin(), 4, image.serial.begin());
    for (std::size_t s = 0; s < image.keys.size(); s += 3) {
        image.keys[s].a = {true, {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, static_cast<std::uint8_t>(s)}};
        if (s % 2 == 0)
            image.keys[s].b = {true, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, static_cast<std::uint8_t>(s)}};
    }
    if (withUnread) {
        // The last sector: a large one on the S70.
        const auto layout = image.layout();
        const int last = layout.sectorCount() - 1;
        for (int b = layout.firstBlock(last); b <= layout.trailer(last); ++b) {
            image.blocks[static_cast<std::size_t>(b)] = {};
            image.unread[static_cast<std::size_t>(b)] = 1;
        }
    }
    return image;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The entries of a folder whose names begin with `prefix`.
int filesIn(const std::string& dir, const std::string& prefix) {
    int count = 0;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(d))
            count += std::string(entry->d_name).starts_with(prefix) ? 1 : 0;
        ::closedir(d);
    }
    return count;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

TEST(CardImage, RoundTripsBetweenEveryFormatAreByteExact) {
    for (CardType type : {CardType::MifareOne, CardType::MifareS70, CardType::Fm11rf32}) {
        SCOPED_TRACE(common::cardFamily(type).shortName);
        const CardImage image = patterned(type, false);
        const std::vector<std::uint8_t> raw = image.bytes();
        ASSERT_EQ(raw.size(), type == CardType::MifareOne ? 1024u : 4096u);

        // raw -> eml -> json -> raw gives the same bytes.
        const auto fromRaw = common::parseImage(ImageFormat::Raw, raw, type);
        ASSERT_TRUE(fromRaw.ok) << fromRaw.error;
        const std::string eml = common::formatImage(ImageFormat::Eml, fromRaw.image);
        const auto fromEml = common::parseImage(ImageFormat::Eml, bytesOf(eml), type);
        ASSERT_TRUE(fromEml.ok) << fromEml.error;
        const std::string json = common::formatImage(ImageFormat::Json, fromEml.image);
        const auto fromJson = common::parseImage(ImageFormat::Json, bytesOf(json), type);
        ASSERT_TRUE(fromJson.ok) << fromJson.error;
        EXPECT_EQ(fromJson.image.bytes(), raw);
        EXPECT_EQ(common::formatImage(ImageFormat::Raw, fromJson.image), std::string(raw.begin(), raw.end()));

        // Each format reads back into the same text, and JSON keeps everything.
        for (ImageFormat format : {ImageFormat::Raw, ImageFormat::Eml, ImageFormat::Json}) {
            const std::string text = common::formatImage(format, image);
            const auto back = common::parseImage(format, bytesOf(text), type);
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(common::formatImage(format, back.image), text);
            EXPECT_EQ(back.image.bytes(), raw);
        }
        const CardImage partial = patterned(type, true);
        const auto back =
            common::parseImage(ImageFormat::Json, bytesOf(common::formatImage(ImageFormat::Json, partial)));
        ASSERT_TRUE(back.ok) << back.error;
        EXPECT_EQ(back.image, partial);
        EXPECT_EQ(back.image.unreadSectors(), std::vector<int>{back.image.layout().sectorCount() - 1});
    }
}

TEST(CardImage, FilesTheOtherToolsWrite) {
    // One block a line as the emulator memory files have it: any case, CR LF, no final line end.
    std::string eml;
    for (int b = 0; b < 64; ++b)
        eml += (b == 1 ? std::string("00112233445566778899aabbccddeeff") : std::string(32, '0')) +
               (b < 63 ? "\r\n" : "");
    auto read = common::parseImage(ImageFormat::Eml, bytesOf(eml));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.image.type, CardType::MifareOne);
    EXPECT_EQ(read.image.blocks[1][15], 0xFF);
    // What we write is upper case, one block a line.
    EXPECT_EQ(common::formatImage(ImageFormat::Eml, read.image).substr(33, 33),
              "00112233445566778899AABBCCDDEEFF\n");

    // 4096 raw bytes: block 0 tells an FM11RF32 from an S70 unless the caller says which.
    std::vector<std::uint8_t> raw(4096, 0);
    raw[5] = 0x53;
    EXPECT_EQ(common::parseImage(ImageFormat::Raw, raw).image.type, CardType::Fm11rf32);
    EXPECT_EQ(common::parseImage(ImageFormat::Raw, raw, CardType::MifareS70).image.type, CardType::MifareS70);
    raw[5] = 0x18;
    EXPECT_EQ(common::parseImage(ImageFormat::Raw, raw).image.type, CardType::MifareS70);

    // A JSON image written by hand: only the card type and the blocks are needed.
    std::string json = R"({"card": "m1", "blocks": [)";
    for (int b = 0; b < 64; ++b)
        json += std::string(b ? "," : "") + (b == 0 ? "\"0A0B0C0D" + std::string(24, '0') + "\"" : "null");
    json += "]}";
    read = common::parseImage(ImageFormat::Json, bytesOf(json));
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.image.serial, (std::array<std::uint8_t, 4>{0x0A, 0x0B, 0x0C, 0x0D}));
    EXPECT_EQ(read.image.unreadSectors().size(), 16u); // block 0 alone does not make sector 0 read
    EXPECT_FALSE(read.image.isUnread(0));
}

TEST(CardImage, BadContentIsRefusedWithAClearMessage) {
    const std::string block(32, '0');
    std::string eml64;
    for (int b = 0; b < 64; ++b)
        eml64 += block + "\n";
    std::string jsonBlocks;
    for (int b = 0; b < 64; ++b)
        jsonBlocks += std::string(b ? "," : "") + "\"" + block + "\"";
    const std::string goodJson = R"({"card": "m1", "blocks": [)" + jsonBlocks + "]}";
    ASSERT_TRUE(common::parseImage(ImageFormat::Json, bytesOf(goodJson)).ok);
    const auto withBlocks = [&](const std::string& members) {
        return "{" + members + R"(, "blocks": [)" + jsonBlocks + "]}";
    };

    struct Case {
        const char* what;
        ImageFormat format;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"empty raw", ImageFormat::Raw, "", "the file is 0 bytes long: an image holds 1024 bytes"},
        {"1023 bytes", ImageFormat::Raw, std::string(1023, 'x'), "the file is 1023 bytes long"},
        {"4097 bytes", ImageFormat::Raw, std::string(4097, 'x'), "the file is 4097 bytes long"},
        {"too large", ImageFormat::Raw, std::string(common::kMaxImageFileSize + 1, 'x'),
         "larger than 64 KiB"},
        {"empty eml", ImageFormat::Eml, "", "the file holds 0 blocks"},
        {"63 lines", ImageFormat::Eml, eml64.substr(33), "the file holds 63 blocks"},
        {"bad hex", ImageFormat::Eml, "0123456789ABCDEFG123456789ABCDEF\n" + eml64.substr(33),
         "line 1 is not a block of 32 hexadecimal digits"},
        {"short line", ImageFormat::Eml, eml64.substr(0, 33 * 5) + "0011\n", "line 6 is not a block"},
        {"empty line inside", ImageFormat::Eml, eml64.substr(0, 33) + "\n" + eml64.substr(33),
         "line 2 is empty"},
        {"not json", ImageFormat::Json, "card: m1", "not a JSON card image: line 1: not JSON"},
        {"cut short", ImageFormat::Json, goodJson.substr(0, 61), "the JSON text ends early"},
        {"trailing text", ImageFormat::Json, goodJson + " x", "unexpected text after the JSON value"},
        {"a list", ImageFormat::Json, "[1, 2]", "the text is not a JSON object"},
        {"nested deep", ImageFormat::Json, std::string(5000, '[') + std::string(5000, ']'),
         "nested too deeply"},
        {"17 levels", ImageFormat::Json,
         withBlocks(R"("card": "m1", "x": )" + std::string(16, '[') + std::string(16, ']')),
         "nested too deeply"},
        {"no card", ImageFormat::Json, R"({"blocks": []})", "\"card\" is missing"},
        {"unknown card", ImageFormat::Json, withBlocks(R"("card": "ultralight")"), "\"card\" must be"},
        {"blocks a text", ImageFormat::Json, R"({"card": "m1", "blocks": "00"})",
         "\"blocks\" must be a list"},
        {"63 blocks", ImageFormat::Json, R"({"card": "m1", "blocks": [)" + jsonBlocks.substr(35) + "]}",
         "\"blocks\" holds 63 blocks: a MIFARE ONE card has 64"},
        {"block of 31", ImageFormat::Json,
         R"({"card": "m1", "blocks": [")" + block.substr(1) + "\"," + jsonBlocks.substr(35) + "]}",
         "block 0 is neither 32 hexadecimal digits nor null"},
        {"block a number", ImageFormat::Json, R"({"card": "m1", "blocks": [)" + jsonBlocks + ",1]}",
         "holds 65 blocks"},
        {"bad serial", ImageFormat::Json, withBlocks(R"("card": "m1", "serial": "XY")"),
         "\"serial\" must be 8 hexadecimal digits"},
        {"bad key", ImageFormat::Json, withBlocks(R"("card": "m1", "keys": [{"a": "12"}])"),
         "\"keys\" must be a list of 16 sectors"},
        {"unread wrong", ImageFormat::Json, withBlocks(R"("card": "m1", "unread": [3])"),
         "\"unread\" does not list the sectors whose blocks are null"},
        {"unread outside", ImageFormat::Json, withBlocks(R"("card": "m1", "unread": [16])"),
         "\"unread\" must be a list of sector numbers"},
        {"version 2", ImageFormat::Json, withBlocks(R"("card": "m1", "version": 2)"), "only version 1"},
        {"twice", ImageFormat::Json, withBlocks(R"("card": "m1", "card": "m1")"), "\"card\" appears twice"},
        {"control character", ImageFormat::Json, "{\"card\": \"m\n1\"}", "a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto read = common::parseImage(c.format, bytesOf(c.content));
        EXPECT_FALSE(read.ok);
        EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
    }

    // Sixteen levels, the document's object among them, are JSON an image may hold.
    const std::string sixteen =
        withBlocks(R"("card": "m1", "x": )" + std::string(15, '[') + std::string(15, ']'));
    EXPECT_TRUE(common::parseImage(ImageFormat::Json, bytesOf(sixteen)).ok);

    // An image of the wrong family for the card it is meant for.
    auto read = common::parseImage(ImageFormat::Raw, std::vector<std::uint8_t>(1024), CardType::MifareS70);
    EXPECT_NE(read.error.find("a MIFARE1 S70 image holds 4096 bytes"), std::string::npos) << read.error;
    read = common::parseImage(ImageFormat::Json, bytesOf(goodJson), CardType::Fm11rf32);
    EXPECT_NE(read.error.find("the image is of a MIFARE ONE card, not of a FM11RF32 card"), std::string::npos)
        << read.error;
    read = common::parseImage(ImageFormat::Raw, std::vector<std::uint8_t>(1024), CardType::Ultralight);
    EXPECT_FALSE(read.ok);
}

TEST(CardImage, FilesAreReadBoundedAndWrittenWhole) {
    const std::string dir = ::testing::TempDir();
    EXPECT_EQ(common::imageFormatOf("/a.b/card.MFD"), ImageFormat::Raw);
    EXPECT_EQ(common::imageFormatOf("card.bin"), ImageFormat::Raw);
    EXPECT_EQ(common::imageFormatOf("card.Eml"), ImageFormat::Eml);
    EXPECT_EQ(common::imageFormatOf("card.json"), ImageFormat::Json);
    EXPECT_EQ(common::imageFormatOf("card.json/x"), std::nullopt);
    EXPECT_EQ(common::imageFormatOf("card"), std::nullopt);

    // 5 MB is refused at once, without being read.
    const std::string huge = dir + "card_image_huge.bin";
    writeText(huge, std::string(5 * 1024 * 1024, '\0'));
    const auto start = std::chrono::steady_clock::now();
    auto read = common::readImageFile(huge);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, huge + " is larger than 64 KiB: no card image is that large");
    std::remove(huge.c_str());

    read = common::readImageFile(dir + "card_image_missing.eml");
    EXPECT_NE(read.error.find("cannot open " + dir + "card_image_missing.eml: No such file"),
              std::string::npos);
    read = common::readImageFile(dir + "card_image.txt");
    EXPECT_NE(read.error.find("the extension does not say the format"), std::string::npos);
    const std::string folder = dir + "card_image_folder.bin";
    ::mkdir(folder.c_str(), 0700);
    EXPECT_NE(common::readImageFile(folder).error.find("is not a regular file"), std::string::npos);
    ::rmdir(folder.c_str());

    // Written, then read back; a failed write leaves the old file as it was.
    const CardImage image = patterned(CardType::MifareS70, true);
    const std::string json = dir + "card_image_written.json";
    ASSERT_EQ(common::writeImageFile(json, image), "");
    read = common::readImageFile(json);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.image, image);
    const std::string before = fileText(json);
    EXPECT_NE(common::writeImageFile(dir + "no_such_folder/card.json", image), "");
    EXPECT_NE(common::writeImageFile(dir + "card_image_written.txt", image), "");
    EXPECT_EQ(fileText(json), before);
    {
        // The disk fills up halfway through (a file size limit, which holds for root too).
        const CardImage changed = patterned(CardType::MifareS70, false);
        ASSERT_NE(changed, image);
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        const rlimit small{static_cast<rlim_t>(before.size() / 2), limit.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string error = common::writeImageFile(json, changed);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_NE(error.find("cannot write " + json), std::string::npos) << error;
        EXPECT_EQ(fileText(json), before) << "the old file whole";
        EXPECT_EQ(filesIn(dir, "card_image_written.json"), 1) << "no partial file left beside it";
    }
    {
        // A file that may hold keys keeps its permissions, and a link to it stays a link.
        ASSERT_EQ(::chmod(json.c_str(), 0600), 0);
        const std::string link = dir + "card_image_link.json";
        std::remove(link.c_str());
        ASSERT_EQ(::symlink(json.c_str(), link.c_str()), 0);
        const CardImage changed = patterned(CardType::MifareS70, false);
        ASSERT_EQ(common::writeImageFile(link, changed), "");
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        ASSERT_EQ(::stat(json.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0600u);
        EXPECT_EQ(common::readImageFile(json).image, changed);
        std::remove(link.c_str());
    }
    std::remove(json.c_str());

    // A file with an extension not of ours is taken as the caller says.
    const std::string other = dir + "card_image_other.img";
    writeText(other, std::string(1024, '\0'));
    EXPECT_TRUE(common::readImageFile(other, CardType::MifareOne, ImageFormat::Raw).ok);
    std::remove(other.c_str());
}
