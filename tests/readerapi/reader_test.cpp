#include "readerapi/reader.h"

#include "vqemu/control.h"
#include "vqrf32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using readerapi::Block;
using readerapi::Reader;
using readerapi::RequestMode;

std::vector<vqemu::CallRecord> calls(const std::string& operation) {
    std::vector<vqemu::CallRecord> found;
    for (const auto& call : vqemu::callLog())
        if (call.operation == operation) found.push_back(call);
    return found;
}

class ReaderApi : public ::testing::Test {
protected:
    void SetUp() override {
        vqemu::reset();
        vqemu::setCallLogging(true);
        reader = Reader::open(VQRF32_USB, 115200);
        ASSERT_TRUE(reader.isOpen());
        vqemu::clearCallLog();
    }
    void TearDown() override {
        vqemu::setCallLogging(false);
        vqemu::reset();
    }

    // The default card selected and sector 1 authenticated with the reader's stored key.
    void authenticateSector1() {
        ASSERT_TRUE(reader.card(RequestMode::IdleOnly));
        ASSERT_EQ(reader.authenticate(0, 1), VQ_OK);
    }

    Reader reader;
};

TEST(ReaderLifetime, ClosesExactlyOnceWhoeverHoldsIt) {
    vqemu::reset();
    vqemu::setCallLogging(true);
    {
        Reader first = Reader::open(VQRF32_USB, 115200);
        ASSERT_GT(first.handle(), 0);
        const std::int32_t handle = first.handle();
        Reader second = std::move(first);
        EXPECT_FALSE(first.isOpen()); // NOLINT: a moved-from reader is closed
        EXPECT_EQ(second.handle(), handle);
        Reader third;
        third = std::move(second);
        EXPECT_TRUE(calls("vq_exit").empty());
    }
    ASSERT_EQ(calls("vq_exit").size(), 1u);

    // Opened over an open reader, the old one is closed first.
    Reader reader = Reader::open(VQRF32_USB, 115200);
    const std::int32_t old = reader.handle();
    reader = Reader::open(VQRF32_USB, 9600);
    ASSERT_EQ(calls("vq_exit").size(), 2u);
    EXPECT_EQ(calls("vq_exit")[1].args, std::vector<std::string>{std::to_string(old)});
    EXPECT_EQ(reader.close(), VQ_OK);
    EXPECT_EQ(reader.close(), VQ_OK) << "a closed reader is not closed again";
    EXPECT_EQ(calls("vq_exit").size(), 3u);
    vqemu::reset();
}

TEST(ReaderLifetime, FailedOpenKeepsTheResultAndClosesNothing) {
    vqemu::reset();
    vqemu::setCallLogging(true);
    setenv("VQRF32_COM1", "/nonexistent/ttyS0", 1); // whatever ports the machine has
    {
        Reader com1 = Reader::open(0, 9600);
        EXPECT_EQ(com1.openResult(), VQ_INIT_NO_PORT);
        EXPECT_FALSE(com1.isOpen());
        EXPECT_EQ(com1.handle(), 0);
        // Operations on a reader that is not open reach the library with handle 0.
        EXPECT_EQ(com1.beep(1), VQ_ERR_HANDLE);
        vqemu::setIncompatible(true);
        EXPECT_EQ(Reader::open(VQRF32_USB, 115200, Reader::Mode::Bus).openResult(), VQ_INIT_INCOMPATIBLE);
    }
    EXPECT_TRUE(calls("vq_exit").empty());
    unsetenv("VQRF32_COM1");
    vqemu::reset();
}

TEST_F(ReaderApi, VersionIsTheReadersText) {
    const auto version = reader.version();
    ASSERT_TRUE(version);
    EXPECT_EQ(*version, "10 TAPLAB emulated reader");

    vqemu::failCall("vq_getver", 1, VQ_ERR_LINK);
    const auto failed = reader.version();
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.status(), VQ_ERR_LINK);
    EXPECT_EQ(failed.valueOr("none"), "none");
}

TEST_F(ReaderApi, CardRequestsGiveTheirValues) {
    const auto tag = reader.request(RequestMode::IdleOnly);
    ASSERT_TRUE(tag);
    EXPECT_EQ(*tag, 0x0004);
    const auto serial = reader.anticoll();
    ASSERT_TRUE(serial);
    EXPECT_EQ(*serial, vqemu::kDefaultSerial);
    const auto size = reader.select(*serial);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, 0x08);
    EXPECT_EQ(reader.halt(), VQ_OK);
    EXPECT_EQ(reader.card(RequestMode::IdleOnly).status(), VQ_NO_CARD)
        << "a halted card does not answer idle requests";
    EXPECT_EQ(*reader.card(RequestMode::All), vqemu::kDefaultSerial);
    EXPECT_EQ(reader.requestShc1102(RequestMode::IdleOnly).status(), VQ_NO_CARD);
}

TEST_F(ReaderApi, BlocksAndValuesRoundTrip) {
    authenticateSector1();
    Block data{};
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    ASSERT_EQ(reader.write(4, data), VQ_OK);
    EXPECT_EQ(*reader.read(4), data);
    EXPECT_EQ(*reader.readHex(4), "A0A1A2A3A4A5A6A7A8A9AAABACADAEAF");
    ASSERT_EQ(reader.writeHex(5, "00112233445566778899aabbccddeeff"), VQ_OK);
    EXPECT_EQ(*reader.readHex(5), "00112233445566778899AABBCCDDEEFF");

    ASSERT_EQ(reader.initValue(6, -5), VQ_OK);
    ASSERT_EQ(reader.increment(6, 7), VQ_OK);
    ASSERT_EQ(reader.decrement(6, 1), VQ_OK);
    EXPECT_EQ(*reader.readValue(6), 1);
    EXPECT_EQ(reader.readValue(4).status(), VQ_ERR_NOT_VALUE);
    EXPECT_EQ(reader.read(8).status(), VQ_ERR_NOT_SELECTED) << "another sector";
}

TEST_F(ReaderApi, KeyTextsReachTheLibraryAsTyped) {
    // The library judges key texts; a short or long one never reads past the text.
    EXPECT_EQ(reader.loadKey(0, 1, "5E2D9C417A0B"), VQ_OK);
    EXPECT_EQ(reader.loadKey(0, 1, "5E2D9C417A0"), VQ_ERR_ARG);
    EXPECT_EQ(reader.loadKey(0, 1, "5E2D9C417A0B00"), VQ_ERR_ARG);
    EXPECT_EQ(reader.loadKey(0, 1,
                             std::string("5E2D9C\0"
                                         "17A0B",
                                         12)),
              VQ_ERR_ARG);
    ASSERT_TRUE(reader.card(RequestMode::IdleOnly));
    EXPECT_EQ(reader.authenticateWithKey(4, 7, "5E2D9C417A0B"), VQ_OK);
    EXPECT_EQ(calls("vq_authentication_passaddr_hex")[0].args[2], "7");
}

TEST_F(ReaderApi, MemoryBuffersFitWhatWasAskedFor) {
    const std::vector<std::uint8_t> bytes{1, 2, 0xFE};
    ASSERT_EQ(reader.writeMemory(509, bytes), VQ_OK);
    EXPECT_EQ(*reader.readMemory(509, 3), bytes);
    EXPECT_EQ(*reader.readMemoryHex(509, 3), "0102FE");
    EXPECT_EQ(reader.readMemory(510, 3).status(), VQ_ERR_ARG) << "past the end";
    EXPECT_TRUE(reader.readMemory(0, 0)->empty());
    EXPECT_EQ(*reader.readMemoryHex(0, 0), "");
    EXPECT_EQ(reader.readMemory(0, -1).status(), VQ_ERR_ARG);
    EXPECT_EQ(reader.writeMemory(0, {}), VQ_OK);

    // The hex form sends the first 2 * length digits of its text.
    ASSERT_EQ(reader.writeMemoryHex(0, 2, "ABCDEF"), VQ_OK);
    EXPECT_EQ(*reader.readMemoryHex(0, 3), "ABCD00");
    EXPECT_EQ(reader.writeMemoryHex(0, 4, "ABCDEF"), VQ_ERR_ARG) << "a text too short";

    const auto settings = reader.settings(0, 3);
    ASSERT_TRUE(settings);
    EXPECT_EQ(*settings, (std::vector<std::uint8_t>{1, 1, 8}));
    EXPECT_EQ(reader.settings(0, 200).status(), VQ_ERR_ARG);
}

TEST_F(ReaderApi, EachMethodMakesItsOwnCall) {
    struct Case {
        const char* operation;
        std::function<void()> call;
        std::vector<std::string> args; // after the handle
    };
    const Case cases[] = {
        {"vq_beep", [&] { reader.beep(10); }, {"10"}},
        {"vq_disp_str", [&] { reader.displayText("HELLO"); }, {"\"HELLO\""}},
        {"vq_disp_mode", [&] { reader.displayMode(1); }, {"1"}},
        {"vq_ctl_mode", [&] { reader.controlMode(0); }, {"0"}},
        {"vq_setbright", [&] { reader.brightness(9); }, {"9"}},
        {"vq_settimehex", [&] { reader.setTime("26061205123000"); }, {"\"26061205123000\""}},
        {"vq_config_card", [&] { reader.configCard(0x41); }, {"65"}},
        {"vq_reset", [&] { reader.resetField(10); }, {"10"}},
        {"vq_request", [&] { reader.request(RequestMode::All); }, {"1", "out"}},
        {"vq_anticoll2", [&] { reader.anticoll2(); }, {"0", "out"}},
        {"vq_select2", [&] { reader.select2(0x11223344); }, {"287454020", "out"}},
        {"vq_authentication", [&] { reader.authenticate(5, 3); }, {"5", "3"}},
        {"vq_authentication_passaddr",
         [&] {
             reader.authenticateWithKeyBytes(0, 7, {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B});
         },
         {"0", "7", "************"}},
        {"vq_change_addr", [&] { reader.changeAddress(1); }, {"1"}},
        {"vq_changebaud_485", [&] { reader.changeBaud(115200); }, {"115200"}},
    };
    for (const Case& c : cases) {
        vqemu::clearCallLog();
        c.call();
        const auto log = vqemu::callLog();
        ASSERT_EQ(log.size(), 1u) << c.operation;
        EXPECT_EQ(log[0].operation, c.operation);
        std::vector<std::string> expected{std::to_string(reader.handle())};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(log[0].args, expected) << c.operation;
    }
    EXPECT_EQ(vqemu::readerState().displayText, "HELLO");
    EXPECT_EQ(vqemu::readerState().clock, "26061205123000");
    EXPECT_EQ(vqemu::readerState().brightness, 9);
}

TEST(Hex, ThroughTheLibrary) {
    const std::vector<std::uint8_t> bytes{0x00, 0x7F, 0xA5};
    EXPECT_EQ(readerapi::toHex(bytes), "007FA5");
    EXPECT_EQ(readerapi::toHex({}), "");
    EXPECT_EQ(*readerapi::fromHex("007fA5"), bytes);
    // A count of digits is halved and rounded down: the odd digit is not read.
    EXPECT_EQ(*readerapi::fromHex("007FA5F"), bytes);
    EXPECT_TRUE(readerapi::fromHex("")->empty());
    EXPECT_EQ(readerapi::fromHex("00G1").status(), VQ_ERR_ARG);
    EXPECT_EQ(readerapi::fromHex("0 11").status(), VQ_ERR_ARG);
}

TEST_F(ReaderApi, AnswerToResetCutAtItsLength) {
    const auto answer = reader.cpuResetHex();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "3B6600005441504C4142");
    vqemu::setSeatCard(0x0C, {});
    EXPECT_EQ(reader.cpuResetHex().status(), VQ_NO_CARD);
}

TEST_F(ReaderApi, SmartCardCommandsAndAnswersAsHexadecimalText) {
    ASSERT_TRUE(reader.cpuResetHex());
    // An odd last digit is not sent; the answer is cut at its length.
    EXPECT_EQ(*reader.cpuApduHex("00A4040C08F05441504C4142010"), "9000");
    EXPECT_EQ(calls("vq_cpuapdu_hex").back().args.at(1), "13");
    EXPECT_EQ(reader.cpuApduHex(std::string(2 * 256, '0')).status(), VQ_ERR_ARG)
        << "more than a count carries";

    vqemu::clearField();
    vqemu::placeCard(vqemu::CardKind::MifarePro);
    ASSERT_TRUE(reader.card(RequestMode::IdleOnly));
    EXPECT_EQ(*reader.proResetHex(), "0B7833800254415050524F");
    ASSERT_TRUE(reader.proCommandHex("00A4040C08F05441504C414201", 7));
    EXPECT_EQ(*reader.proCommandLinkHex("00B0820004", 7, 56), "000102039000");
    EXPECT_EQ(reader.proHalt(), VQ_OK);
    EXPECT_EQ(reader.proCommandLinkHex("0084000008", 7, 56).status(), VQ_ERR_NOT_SELECTED);

    vqemu::placeTypeBCard({1, 2, 3, 4});
    ASSERT_EQ(reader.configCard('B'), VQ_OK);
    const auto answer = reader.requestB(0, 0, 0);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->size(), size_t{VQ_REQUEST_B_SIZE});
    EXPECT_EQ(readerapi::toHex({answer->data(), 5}), "5001020304");
    EXPECT_EQ(reader.attrib({1, 2, 3, 5}, 0), VQ_NO_CARD);
    EXPECT_EQ(reader.attrib({1, 2, 3, 4}, 0), VQ_OK);
}

} // namespace
