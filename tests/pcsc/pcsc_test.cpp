// libvqrf32 on a PC/SC reader: pcscd, vpcd's virtual reader, and vqrf32-emu
// as the card in it.
#include "pcsc_fixture.h"
#include "tshark.h"

#include <winscard.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

namespace pcsctest {
namespace {

using namespace std::chrono_literals;

// Thirty-two hex digits: one 16-byte block of zeros, in the form readHex returns it.
const std::string kZeros(32, '0');

// Gives the block as hex on success and "status N" otherwise, so a refused read compares as a
// plain string in EXPECT_EQ. The raw status also goes to status when a pointer is given.
std::string readHex(int32_t h, uint8_t block, int16_t* status = nullptr) {
    char text[VQ_BLOCK_HEX_SIZE] = {};
    int16_t st = vq_read_hex(h, block, text);
    if (status) *status = st;
    return st == VQ_OK ? std::string(text) : "status " + std::to_string(st);
}

// Request, anticollision and selection, one call at a time; the serial at level 1.
uint32_t findCard(int32_t h) {
    // Stays 0 when vq_card fails, which is why callers assert that findCard is non-zero.
    uint32_t serial = 0;
    EXPECT_EQ(vq_card(h, 1, &serial), VQ_OK);
    return serial;
}

using Pcsc = PcscTest;

TEST_F(Pcsc, EachCardIsFoundAndItsFamilyToldFromTheAnswerToReset) {
    struct Case {
        const char* cards;
        uint16_t tagType;
        uint32_t serial; // level 1
        uint8_t size;    // after the last level
        bool cascaded;
    };
    // A cascaded card needs a second anticollision and selection level. The level-1 serial is what
    // vq_anticoll and findCard report, and size is compared only after the last level.
    const Case cases[] = {
        {"m1:0A1B2C3D", 0x0004, 0x0A1B2C3D, 0x08, false},
        {"s70", 0x0002, 0xD43C518A, 0x18, false},
        {"ultralight:11223344", 0x0044, 0x33440488, 0x00, true},
        {"pro", 0x0008, 0xD43C518A, 0x20, false},
        {"des", 0x0344, 0x518A0488, 0x20, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cards);
        // insert replaces card; the card from the previous pass was taken out at the end of that
        // pass.
        insert(k.cards);
        const int32_t h = open();
        uint16_t tag = 0;
        ASSERT_EQ(vq_request(h, 0, &tag), VQ_OK);
        EXPECT_EQ(tag, k.tagType);
        uint32_t serial = 0;
        uint8_t size = 0xFF;
        ASSERT_EQ(vq_anticoll(h, 0, &serial), VQ_OK);
        EXPECT_EQ(serial, k.serial);
        // Selecting a serial that no card holds must fail before the right serial is selected.
        EXPECT_EQ(vq_select(h, serial + 1, &size), VQ_NO_CARD) << "another serial";
        ASSERT_EQ(vq_select(h, serial, &size), VQ_OK);
        if (k.cascaded) {
            // A size of 0x04 after level 1 means the serial continues at level 2.
            EXPECT_EQ(size, 0x04) << "serial not complete";
            ASSERT_EQ(vq_anticoll2(h, 0, &serial), VQ_OK);
            ASSERT_EQ(vq_select2(h, serial, &size), VQ_OK);
        }
        EXPECT_EQ(size, k.size);
        EXPECT_EQ(findCard(h), k.serial) << "vq_card does the same in one call";
        char version[VQ_VERSION_SIZE] = {};
        ASSERT_EQ(vq_getver(h, version), VQ_OK);
        EXPECT_STREQ(version, ("PC/SC " + kReader).c_str());
        vq_exit(h);
        // Cleared after the explicit vq_exit so that TearDown does not close the same handle a
        // second time.
        handle = 0;
        ASSERT_TRUE(card->remove());
    }
}

TEST_F(Pcsc, TheVariableChoosesTheReader) {
    // The text after "pcsc:" names the reader, so an unknown name opens nothing.
    setenv("VQRF32_USB", "pcsc:No such reader", 1);
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT);
    setenv("VQRF32_USB", "pcsc:", 1);
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), VQ_INIT_NO_PORT) << "no reader holds a card";
    insert();
    // Kept in handle so that TearDown closes it; the second handle below is closed by the test
    // itself.
    handle = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(handle, 0) << "the first reader with a card";
    EXPECT_NE(findCard(handle), 0u);
    setenv("VQRF32_USB", "pcsc:Virtual", 1);
    const int32_t second = vq_init(VQRF32_USB, 115200);
    EXPECT_GT(second, 0) << "a part of the name is enough";
    vq_exit(second);
}

// A trace of a PC/SC reader holds its APDUs, which Wireshark's ISO 7816
// dissector reads; the key they load is masked.
TEST_F(Pcsc, ATraceHoldsTheApdusAndTheirStatusWords) {
    // The trace is read back with tshark, so the test fails rather than skips when tshark is
    // missing.
    ASSERT_TRUE(tracetest::tsharkMissing().empty()) << tracetest::tsharkMissing();
    const std::string trace = ::testing::TempDir() + "pcsc_trace.pcapng";
    insert();
    const int32_t h = open();
    // Tracing starts after open, so the trace holds only the four commands checked below.
    ASSERT_EQ(vq_trace_start(trace.c_str(), 0), VQ_OK);
    ASSERT_NE(findCard(h), 0u);
    const uint8_t key[] = {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B};
    ASSERT_EQ(vq_authentication_passaddr(h, 0, 7, key), VQ_OK);
    EXPECT_EQ(readHex(h, 7), "000000000000FF0780695E2D9C417A0B");
    vq_trace_stop();

    // GET DATA, LOAD KEYS, GENERAL AUTHENTICATE, READ BINARY: the reader's
    // own class FF, which the ISO 7816 dissector reads as far as it knows it.
    const auto commands =
        tracetest::tshark(trace, "-Y 'vqrf32.kind == 4 && iso7816' -T fields -e vqrf32.apdu");
    // Index 1 is LOAD KEYS, and index 3 is the READ BINARY of readHex(h, 7): block 07 and 0x10 =
    // 16 bytes.
    ASSERT_EQ(commands.size(), 4u);
    // The six key bytes after the length 06 appear as zeros.
    EXPECT_EQ(commands[1], "ff82000006000000000000") << "LOAD KEYS, the key masked";
    EXPECT_EQ(commands[3], "ffb0000710");
    // Each of the four commands got a status word whose SW1 is 90.
    EXPECT_EQ(tracetest::tshark(trace, "-Y 'vqrf32.kind == 5 && iso7816.apdu.sw1 == 0x90'").size(), 4u);
    EXPECT_TRUE(tracetest::tshark(trace, "-Y '_ws.malformed || _ws.lua.error'").empty());
    std::ifstream in(trace, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // The raw key bytes must appear nowhere in the file, not only in the decoded fields.
    EXPECT_EQ(bytes.find(std::string(std::begin(key), std::end(key))), std::string::npos);
    std::remove(trace.c_str());
}

TEST_F(Pcsc, KeysAuthenticationReadAndWrite) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    // Status 6 comes from a read before authentication, and from a block outside the authenticated
    // sector.
    EXPECT_EQ(readHex(h, 4), "status 6") << "not authenticated";
    // Sector 1 holds blocks 4 to 7, so block 8 is in sector 2.
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    EXPECT_EQ(readHex(h, 4), kZeros);
    EXPECT_EQ(readHex(h, 8), "status 6") << "another sector";
    ASSERT_EQ(vq_write_hex(h, 5, "00112233445566778899AABBCCDDEEFF"), VQ_OK);
    EXPECT_EQ(readHex(h, 5), "00112233445566778899AABBCCDDEEFF");
    // Block 7 is the trailer of sector 1, and its first twelve digits read back as zeros.
    EXPECT_EQ(readHex(h, 7), "000000000000FF0780695E2D9C417A0B") << "the card hides key A";

    // A key loaded into the library's key memory, in the third set.
    ASSERT_EQ(vq_load_key_hex(h, 2, 2, "5E2D9C417A0B"), VQ_OK);
    // Uses the key just stored for sector 2, which holds blocks 8 to 11.
    ASSERT_EQ(vq_authentication(h, 2, 2), VQ_OK);
    EXPECT_EQ(readHex(h, 8), kZeros);
    // The key in the call, addressed by a block of the sector.
    const uint8_t key[] = {0x5E, 0x2D, 0x9C, 0x41, 0x7A, 0x0B};
    // Block 1 lies in sector 0, so this authenticates sector 0 with the key given in the call.
    ASSERT_EQ(vq_authentication_passaddr(h, 0, 1, key), VQ_OK);
    EXPECT_EQ(readHex(h, 1), kZeros);
    // Key B reads back where the access bits let it: then it is data, and the card refuses it.
    ASSERT_EQ(vq_authentication_passaddr(h, 4, 1, key), VQ_OK);
    // The refusal leaves the card idle, so the card is found again before the next authentication.
    EXPECT_EQ(readHex(h, 1), "status 3");
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    // Block 0 is refused. The refusal leaves the card idle, hence the second findCard.
    EXPECT_EQ(vq_write_hex(h, 0, "00112233445566778899AABBCCDDEEFF"), VQ_ERR_ACCESS) << "block 0";
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 0), VQ_OK);
    EXPECT_EQ(readHex(h, 0).substr(0, 8), "8A513CD4");
    // Sectors run from 0 to 15, so the library rejects 16 as an argument.
    EXPECT_EQ(vq_authentication(h, 0, 16), VQ_ERR_ARG) << "a 1K card has 16 sectors";
}

TEST_F(Pcsc, TheLargeSectorsOfAnS70) {
    insert("s70");
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    // Sector 35 is blocks 176-191: authenticated at its first block, read and written to its trailer.
    ASSERT_EQ(vq_authentication(h, 0, 35), VQ_OK);
    ASSERT_EQ(vq_write_hex(h, 190, "00112233445566778899AABBCCDDEEFF"), VQ_OK);
    EXPECT_EQ(readHex(h, 190), "00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(readHex(h, 191), "000000000000FF0780695E2D9C417A0B");
    // Block 192 = 176 + 16 begins sector 36, which is not authenticated.
    EXPECT_EQ(readHex(h, 192), "status 6") << "sector 36";
    // Sectors run from 0 to 39.
    EXPECT_EQ(vq_authentication(h, 0, 40), VQ_ERR_ARG) << "an S70 has 40 sectors";
}

TEST_F(Pcsc, AWrongKeyIsRefusedAndTheCardMustBeRequestedAgain) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_load_key_hex(h, 2, 3, "A0A1A2A3A4A5"), VQ_OK);
    // The key stored for sector 3 in set 2 is not the card's key, so authentication fails.
    EXPECT_EQ(vq_authentication(h, 2, 3), VQ_ERR_AUTH);
    // After a failed authentication the card is idle. Every further authentication needs a new
    // request, whether the key is stored or passed in the call.
    EXPECT_EQ(vq_authentication(h, 0, 3), VQ_ERR_NOT_SELECTED) << "the card fell back to idle";
    EXPECT_EQ(vq_authentication_passaddr_hex(h, 4, 12, "A0A1A2A3A4A5"), VQ_ERR_NOT_SELECTED);
    ASSERT_NE(findCard(h), 0u);
    EXPECT_EQ(vq_authentication(h, 0, 3), VQ_OK);
    EXPECT_EQ(readHex(h, 12), kZeros);
    // The library's key memory outlives this test, so the key in this slot is put back for the
    // tests that run after it.
    ASSERT_EQ(vq_load_key_hex(h, 2, 3, "5E2D9C417A0B"), VQ_OK); // as every other test expects it
}

TEST_F(Pcsc, ValueOperations) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    // Block 5 is in sector 1, which was authenticated just above.
    ASSERT_EQ(vq_initval(h, 5, 100), VQ_OK);
    // 100 = 0x64 stored little-endian, then its bit inverse, then the value again. The last four
    // bytes are the address 05 and its inverse FA, each twice.
    EXPECT_EQ(readHex(h, 5), "64000000"
                             "9BFFFFFF"
                             "64000000"
                             "05FA05FA")
        << "the standard value format";
    ASSERT_EQ(vq_increment(h, 5, 20), VQ_OK);
    ASSERT_EQ(vq_decrement(h, 5, 150), VQ_OK);
    int32_t value = 0;
    ASSERT_EQ(vq_readval(h, 5, &value), VQ_OK);
    // 100 + 20 - 150 = -30.
    EXPECT_EQ(value, -30);

    struct Case {
        const char* what;
        int16_t (*call)(int32_t);
        int16_t status;
    };
    // The lambdas capture nothing, so they convert to Case's function pointer. From -30, a
    // decrement of INT32_MAX goes below the 32-bit range. Blocks 4 and 6 were never set up as
    // values, and block 7 is the trailer.
    const Case refusals[] = {
        {"decrement past the 32-bit range", [](int32_t hh) { return vq_decrement(hh, 5, INT32_MAX); },
         VQ_ERR_OVERFLOW},
        {"a block not in value format", [](int32_t hh) { return vq_decrement(hh, 4, 1); }, VQ_ERR_NOT_VALUE},
        {"read value of a block not in value format",
         [](int32_t hh) {
             int32_t v = 0;
             return vq_readval(hh, 6, &v);
         },
         VQ_ERR_NOT_VALUE},
        {"a value over the trailer", [](int32_t hh) { return vq_initval(hh, 7, 1); }, VQ_ERR_NOT_VALUE},
    };
    for (const Case& k : refusals) {
        SCOPED_TRACE(k.what);
        // Each refusal leaves the card idle, so every case finds the card and authenticates again
        // first.
        ASSERT_NE(findCard(h), 0u);
        ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
        EXPECT_EQ(k.call(h), k.status);
        // Status 6, the same as an unauthenticated read, shows that the card dropped to idle.
        EXPECT_EQ(readHex(h, 5), "status 6") << "a refusal leaves the card idle";
    }
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    ASSERT_EQ(vq_readval(h, 5, &value), VQ_OK);
    // The decrement by INT32_MAX was refused without touching the value.
    EXPECT_EQ(value, -30) << "nothing was changed by the refusals";
    EXPECT_EQ(readHex(h, 7), "000000000000FF0780695E2D9C417A0B") << "the trailer is intact";
}

TEST_F(Pcsc, UltralightPages) {
    insert("ultralight");
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    // Sixteen bytes are given, but a page holds four, so only 01020304 lands on page 4.
    ASSERT_EQ(vq_write_hex(h, 4, "01020304FFFFFFFFFFFFFFFFFFFFFFFF"), VQ_OK);
    // A read still returns sixteen bytes: page 4 and the three pages after it, which stay zero.
    EXPECT_EQ(readHex(h, 4), "01020304" + std::string(24, '0')) << "a page takes four bytes";
    EXPECT_EQ(vq_write_hex(h, 0, kZeros.c_str()), VQ_ERR_ACCESS) << "a page of the serial number";
    // The refused write left the card idle.
    ASSERT_NE(findCard(h), 0u);
    // An Ultralight has neither key authentication nor value blocks.
    EXPECT_EQ(vq_authentication(h, 0, 0), VQ_ERR_NOT_SUPPORTED);
    int32_t value = 0;
    EXPECT_EQ(vq_readval(h, 4, &value), VQ_ERR_NOT_SUPPORTED);
}

TEST_F(Pcsc, AContactlessCpuCardTakesItsApdus) {
    insert("pro");
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    uint8_t length = 0;
    char answer[VQ_ANSWER_HEX_SIZE] = {};
    // The command is five bytes from ten hex digits. The card takes no APDU until vq_pro_resethex
    // has done RATS.
    EXPECT_EQ(vq_pro_commandhex(h, 5, "00B0810010", &length, answer, 8), VQ_ERR_NOT_SELECTED)
        << "before RATS";
    ASSERT_EQ(vq_pro_resethex(h, &length, answer), VQ_OK);
    EXPECT_STREQ(answer, "54415050524F") << "the ATS's historical bytes: TAPPRO";
    ASSERT_EQ(vq_pro_commandhex(h, 5, "00B0810010", &length, answer, 8), VQ_OK);
    EXPECT_EQ(std::string(answer), "5441504C41422050524F202020202020"
                                   "9000")
        << "TAPLAB PRO";
    // Thirteen bytes from the 26-digit command.
    ASSERT_EQ(vq_pro_commandhex(h, 13, "00A4040C08F05441504C414201", &length, answer, 8), VQ_OK);
    EXPECT_STREQ(answer, "9000") << "the application's DF";
    // The answer is longer than one frame and still comes back whole: 240 bytes plus the two
    // status bytes.
    ASSERT_EQ(vq_pro_commandlink_hex(h, 5, "00B0820000", &length, answer, 8, 32), VQ_OK);
    EXPECT_EQ(length, 240 + 2) << "a long answer whole: " << answer;
    // A CPU card has no memory blocks for vq_read_hex.
    EXPECT_EQ(vq_read_hex(h, 4, answer), VQ_ERR_NOT_SUPPORTED) << "no memory card";
    ASSERT_EQ(vq_pro_halt(h), VQ_OK);
    // After vq_pro_halt the card must be reset again before it takes APDUs.
    EXPECT_EQ(vq_pro_commandhex(h, 5, "00B0810010", &length, answer, 8), VQ_ERR_NOT_SELECTED);
    uint16_t tag = 0;
    // A mode-0 request does not reach a halted card; mode 1 wakes it.
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD) << "halted";
    EXPECT_EQ(vq_request(h, 1, &tag), VQ_OK) << "woken";
}

TEST_F(Pcsc, AContactCardInTheNextReaderIsTheContactSeat) {
    // The contact card sits in the second reader and lives only for this test.
    VirtualCard contact("pro", kSecondSlot, kSecondReader);
    ASSERT_TRUE(contact.inserted());
    insert();
    const int32_t h = open();
    uint8_t length = 0;
    char answer[VQ_ANSWER_HEX_SIZE] = {};
    // Seat 0x0C reaches the card in the second reader, while the contactless card stays in the
    // first.
    ASSERT_EQ(vq_setcpu(h, 0x0C), VQ_OK);
    ASSERT_EQ(vq_cpureset_hex(h, &length, answer), VQ_OK);
    EXPECT_EQ(std::string(answer), "3B868001"
                                   "54415050524F"
                                   "0F");
    ASSERT_EQ(vq_cpuapdu_hex(h, 5, "00B0810010", &length, answer), VQ_OK);
    EXPECT_EQ(std::string(answer), "5441504C41422050524F202020202020"
                                   "9000")
        << "TAPLAB PRO";
    ASSERT_EQ(vq_cpudown(h), VQ_OK);
    // After vq_cpudown the seat needs a new reset before it takes APDUs.
    EXPECT_EQ(vq_cpuapdu_hex(h, 5, "00B0810010", &length, answer), VQ_ERR_NOT_SELECTED) << "not powered";
    ASSERT_EQ(vq_setcpu(h, 0x0D), VQ_OK);
    // Seat 0x0D has no reader behind it, so the reset finds no card.
    EXPECT_EQ(vq_cpureset_hex(h, &length, answer), VQ_NO_CARD) << "no reader behind SAM 1";
}

TEST_F(Pcsc, WhatOnlyOurReadersHaveIsNotSupported) {
    insert();
    const int32_t h = open();
    uint8_t bytes[16] = {};
    uint8_t atqb[VQ_REQUEST_B_SIZE] = {};
    // The calls run in order while the array is built; the index in a failure message is the
    // position in this list.
    const int16_t results[] = {
        vq_beep(h, 10),
        vq_disp_str(h, "HELLO"),
        vq_disp_mode(h, 0),
        vq_ctl_mode(h, 0),
        vq_setbright(h, 3),
        vq_settimehex(h, "26031205123000"),
        srd_alleeprom(h, 0, 3, bytes),
        vq_srd_eeprom(h, 0, 16, bytes),
        vq_swr_eeprom(h, 0, 16, bytes),
        vq_change_addr(h, 2),
        vq_changebaud_485(h, 9600),
        vq_config_card(h, 'B'),
        vq_request_b(h, 0, 0, 0, atqb),
        vq_read_shc1102(h, 2, bytes),
    };
    for (size_t i = 0; i < std::size(results); ++i)
        EXPECT_EQ(results[i], VQ_ERR_NOT_SUPPORTED) << "call " << i;
    // Type B is refused, but type A stays supported.
    EXPECT_EQ(vq_config_card(h, 'A'), VQ_OK);
}

TEST_F(Pcsc, ACardTakenOutMidPassIsNoCardAndTheNextCardIsFound) {
    insert("m1:11111111");
    const int32_t h = open();
    ASSERT_EQ(findCard(h), 0x11111111u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    // The card stops answering in the middle of an authenticated pass.
    ASSERT_TRUE(card->process().command("vanish"));
    int16_t st = VQ_OK;
    const auto took = timed([&] { readHex(h, 4, &st); });
    // Either status is accepted for a card that vanished mid-pass, but the call must return within
    // 2 s.
    EXPECT_TRUE(st == VQ_NO_CARD || st == VQ_ERR_LINK) << st;
    EXPECT_LT(took, 2s);
    ASSERT_TRUE(card->remove());
    uint16_t tag = 0;
    // Even a mode-1 request finds nothing once the card is out.
    EXPECT_EQ(vq_request(h, 1, &tag), VQ_NO_CARD);
    insert("m1:22222222");
    // The same handle reaches the new card without being reopened.
    EXPECT_EQ(findCard(h), 0x22222222u) << "the next request connects to the new card";
    EXPECT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    EXPECT_EQ(readHex(h, 4), kZeros);
}

TEST_F(Pcsc, AHaltedCardTakenOutLetsTheNextCardAnswer) {
    insert("m1:11111111");
    const int32_t h = open();
    ASSERT_EQ(findCard(h), 0x11111111u);
    // After vq_halt, a mode-0 request passes over this card.
    ASSERT_EQ(vq_halt(h), VQ_OK);
    uint16_t tag = 0;
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_NO_CARD) << "halted";
    ASSERT_TRUE(card->remove());
    insert("m1:22222222");
    // The new card was never halted, so a mode-0 request finds it.
    EXPECT_EQ(vq_request(h, 0, &tag), VQ_OK) << "a card of its own, not halted";
    uint32_t serial = 0;
    EXPECT_EQ(vq_anticoll(h, 0, &serial), VQ_OK);
    EXPECT_EQ(serial, 0x22222222u);
}

TEST_F(Pcsc, AReaderThatHangsGivesLinkFailureWithinTheTimeout) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    // The card stops answering without leaving the reader.
    ASSERT_TRUE(card->process().command("silent"));
    int16_t st = VQ_OK;
    // The first call waits out the timeout, which must end within 1.5 s.
    EXPECT_LT(timed([&] { readHex(h, 4, &st); }), 1500ms);
    EXPECT_EQ(st, VQ_ERR_LINK);
    uint16_t tag = 0;
    // Once the reader is known to hang, the next call fails at once instead of waiting again.
    EXPECT_LT(timed([&] { st = vq_request(h, 1, &tag); }), 200ms) << "no second wait on a hung reader";
    EXPECT_EQ(st, VQ_ERR_LINK);
    // The card goes; PC/SC gives up the hung command and the handle recovers.
    ASSERT_TRUE(card->remove());
    insert("m1:33333333");
    // Recovery is polled every 50 ms for up to 5 s, since it depends on when PC/SC gives up the
    // hung command.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (vq_request(h, 1, &tag) != VQ_OK && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    // Whatever the loop ended with, findCard must report the new card.
    EXPECT_EQ(findCard(h), 0x33333333u);
}

// Another program's connection to the card in the first reader: what it does, and how it leaves the card.
void asAnotherProgram(const std::function<void(SCARDHANDLE)>& act, DWORD leaving) {
    // Opens its own context and a shared connection, so this connection and the test's handle both
    // hold the card. A failed ASSERT here returns only from this helper.
    SCARDCONTEXT context{};
    ASSERT_EQ(SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context), SCARD_S_SUCCESS);
    SCARDHANDLE other{};
    DWORD protocol = 0;
    ASSERT_EQ(
        SCardConnect(context, kReader.c_str(), SCARD_SHARE_SHARED, SCARD_PROTOCOL_T1, &other, &protocol),
        SCARD_S_SUCCESS);
    act(other);
    // leaving is the disposition: SCARD_LEAVE_CARD keeps the card's state, and SCARD_RESET_CARD
    // resets the card.
    EXPECT_EQ(SCardDisconnect(other, leaving), SCARD_S_SUCCESS);
    SCardReleaseContext(context);
}

TEST_F(Pcsc, TheVirtualCardRefusesAReadLongerThanABlockAndStaysAuthenticated) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    asAnotherProgram(
        [](SCARDHANDLE other) {
            // A READ BINARY of block 4 that asks for 0x11 = 17 bytes, one more than a block holds.
            const uint8_t tooLong[] = {0xFF, 0xB0, 0x00, 0x04, 0x11};
            uint8_t answer[32];
            DWORD length = sizeof answer;
            ASSERT_EQ(SCardTransmit(other, SCARD_PCI_T1, tooLong, sizeof tooLong, nullptr, answer, &length),
                      SCARD_S_SUCCESS);
            // 67 00 is the ISO 7816 wrong-length status word.
            EXPECT_EQ(std::vector<uint8_t>(answer, answer + length), (std::vector<uint8_t>{0x67, 0x00}));
        },
        SCARD_LEAVE_CARD);
    // The other program's refused command left the test handle's authentication in place.
    EXPECT_EQ(readHex(h, 4), kZeros) << "a wrong length is no refusal: the card is still authenticated";
}

TEST_F(Pcsc, ACardResetByAnotherProgramIsFoundAgain) {
    insert();
    const int32_t h = open();
    ASSERT_NE(findCard(h), 0u);
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    // Connects and does nothing, then resets the card on disconnect.
    asAnotherProgram([](SCARDHANDLE) {}, SCARD_RESET_CARD);
    int16_t st = VQ_OK;
    readHex(h, 4, &st);
    // The reset dropped selection and authentication, so the read finds no card.
    EXPECT_EQ(st, VQ_NO_CARD) << "the card lost its selection and authentication";
    EXPECT_NE(findCard(h), 0u) << "reconnected";
    ASSERT_EQ(vq_authentication(h, 0, 1), VQ_OK);
    EXPECT_EQ(readHex(h, 4), kZeros);
}

} // namespace
} // namespace pcsctest
