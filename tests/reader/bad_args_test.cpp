// Every operation checks its handle and its pointers before anything else.
#include "emulator_fixture.h"

#include <functional>
#include <set>

namespace {

// One library operation. call runs it with the given handle and, when nulls is true, with every
// pointer argument replaced by nullptr.
struct Op {
    const char* name;
    std::function<int16_t(int32_t handle, bool nulls)> call;
};

// Globals, so lambdas that capture nothing can reach them and pointers into them stay valid across
// every call.
uint8_t buf[1024];
char text[1024];
const char* const k32 = "00112233445566778899AABBCCDDEEFF";

// Passes ptr through unchanged, or gives nullptr when nulls is set.
template <class T> T* p(T* ptr, bool nulls) {
    return nulls ? nullptr : ptr;
}

// Builds a new table on each call. Every entry with a pointer must stay above the vq_exit entry,
// because kWithPointers takes the names up to that entry.
std::vector<Op> operations() {
    // The integer outputs are views of buf; they are locals, so the lambdas that use them capture
    // them by value.
    auto u16 = reinterpret_cast<uint16_t*>(buf);
    auto u32 = reinterpret_cast<uint32_t*>(buf);
    auto i32 = reinterpret_cast<int32_t*>(buf);
    return {
        {"vq_getver", [](int32_t h, bool n) { return vq_getver(h, p(text, n)); }},
        {"vq_disp_str", [](int32_t h, bool n) { return vq_disp_str(h, p<const char>("12", n)); }},
        {"vq_settimehex",
         [](int32_t h, bool n) { return vq_settimehex(h, p<const char>("26061212143059", n)); }},
        {"srd_alleeprom", [](int32_t h, bool n) { return srd_alleeprom(h, 0, 3, p(buf, n)); }},
        {"vq_srd_eeprom", [](int32_t h, bool n) { return vq_srd_eeprom(h, 0, 4, p(buf, n)); }},
        {"vq_swr_eeprom", [](int32_t h, bool n) { return vq_swr_eeprom(h, 0, 4, p(buf, n)); }},
        {"vq_srd_eepromhex", [](int32_t h, bool n) { return vq_srd_eepromhex(h, 0, 4, p(text, n)); }},
        {"vq_swr_eepromhex",
         [](int32_t h, bool n) { return vq_swr_eepromhex(h, 0, 2, p<const char>("0011", n)); }},
        {"vq_request", [=](int32_t h, bool n) { return vq_request(h, 0, p(u16, n)); }},
        {"vq_request_shc1102", [=](int32_t h, bool n) { return vq_request_shc1102(h, 0, p(u16, n)); }},
        {"vq_anticoll", [=](int32_t h, bool n) { return vq_anticoll(h, 0, p(u32, n)); }},
        {"vq_anticoll2", [=](int32_t h, bool n) { return vq_anticoll2(h, 0, p(u32, n)); }},
        {"vq_select", [](int32_t h, bool n) { return vq_select(h, 1, p(buf, n)); }},
        {"vq_select2", [](int32_t h, bool n) { return vq_select2(h, 1, p(buf, n)); }},
        {"vq_card", [=](int32_t h, bool n) { return vq_card(h, 0, p(u32, n)); }},
        {"vq_load_key_hex",
         [](int32_t h, bool n) { return vq_load_key_hex(h, 0, 0, p<const char>("5E2D9C417A0B", n)); }},
        {"vq_authentication_passaddr",
         [](int32_t h, bool n) { return vq_authentication_passaddr(h, 0, 3, p(buf, n)); }},
        {"vq_authentication_passaddr_hex",
         [](int32_t h, bool n) {
             // Twelve hex digits, the key length this argument takes; eleven are refused by the
             // KeyText case.
             return vq_authentication_passaddr_hex(h, 0, 3, p<const char>("5E2D9C417A0B", n));
         }},
        {"vq_read", [](int32_t h, bool n) { return vq_read(h, 1, p(buf, n)); }},
        {"vq_read_hex", [](int32_t h, bool n) { return vq_read_hex(h, 1, p(text, n)); }},
        {"vq_write", [](int32_t h, bool n) { return vq_write(h, 1, p(buf, n)); }},
        {"vq_write_hex", [](int32_t h, bool n) { return vq_write_hex(h, 1, p<const char>(k32, n)); }},
        {"vq_readval", [=](int32_t h, bool n) { return vq_readval(h, 1, p(i32, n)); }},
        {"vq_pro_resethex", [](int32_t h, bool n) { return vq_pro_resethex(h, p(buf, n), p(text, n)); }},
        {"vq_pro_commandhex",
         [](int32_t h, bool n) {
             // Two bytes from the four digits "0084". With nulls set, the command text, the length
             // and the answer are all null at once.
             return vq_pro_commandhex(h, 2, p<const char>("0084", n), p(buf, n), p(text, n), 7);
         }},
        {"vq_pro_commandlink_hex",
         [](int32_t h, bool n) {
             // 7 and 56 are values the call accepts; the ProFrameWaiting and ProFrameSize cases
             // show 15 refused in each place.
             return vq_pro_commandlink_hex(h, 2, p<const char>("0084", n), p(buf, n), p(text, n), 7, 56);
         }},
        {"vq_request_b", [](int32_t h, bool n) { return vq_request_b(h, 0, 0, 0, p(buf, n)); }},
        {"vq_attrib", [](int32_t h, bool n) { return vq_attrib(h, p(buf, n), 0); }},
        {"vq_cpureset_hex", [](int32_t h, bool n) { return vq_cpureset_hex(h, p(buf, n), p(text, n)); }},
        {"vq_cpuapdu_hex",
         [](int32_t h, bool n) {
             // The count 2 matches the two bytes of "0084"; a count of 3 is refused by
             // ApduShorterThanItsCount.
             return vq_cpuapdu_hex(h, 2, p<const char>("0084", n), p(buf, n), p(text, n));
         }},
        {"vq_auth_shc1102", [](int32_t h, bool n) { return vq_auth_shc1102(h, p(buf, n)); }},
        {"vq_read_shc1102", [](int32_t h, bool n) { return vq_read_shc1102(h, 1, p(buf, n)); }},
        {"vq_write_shc1102", [](int32_t h, bool n) { return vq_write_shc1102(h, 1, p(buf, n)); }},
        {"vq_getsnr_fm11rf005_hex", [](int32_t h, bool n) { return vq_getsnr_fm11rf005_hex(h, p(text, n)); }},
        {"vq_read_fm11rf005_hex", [](int32_t h, bool n) { return vq_read_fm11rf005_hex(h, 1, p(text, n)); }},
        {"vq_write_fm11rf005_hex",
         [](int32_t h, bool n) { return vq_write_fm11rf005_hex(h, 1, p<const char>("00112233", n)); }},
        // Operations without pointers.
        {"vq_exit", [](int32_t h, bool) { return vq_exit(h); }},
        {"vq_change_addr", [](int32_t h, bool) { return vq_change_addr(h, 1); }},
        {"vq_changebaud_485", [](int32_t h, bool) { return vq_changebaud_485(h, 9600); }},
        {"vq_beep", [](int32_t h, bool) { return vq_beep(h, 1); }},
        {"vq_disp_mode", [](int32_t h, bool) { return vq_disp_mode(h, 1); }},
        {"vq_ctl_mode", [](int32_t h, bool) { return vq_ctl_mode(h, 1); }},
        {"vq_setbright", [](int32_t h, bool) { return vq_setbright(h, 1); }},
        {"vq_config_card", [](int32_t h, bool) { return vq_config_card(h, 0x41); }},
        {"vq_reset", [](int32_t h, bool) { return vq_reset(h, 10); }},
        {"vq_halt", [](int32_t h, bool) { return vq_halt(h); }},
        {"vq_authentication", [](int32_t h, bool) { return vq_authentication(h, 0, 0); }},
        {"vq_initval", [](int32_t h, bool) { return vq_initval(h, 1, 0); }},
        {"vq_increment", [](int32_t h, bool) { return vq_increment(h, 1, 0); }},
        {"vq_decrement", [](int32_t h, bool) { return vq_decrement(h, 1, 0); }},
        {"vq_pro_halt", [](int32_t h, bool) { return vq_pro_halt(h); }},
        {"vq_setcpu", [](int32_t h, bool) { return vq_setcpu(h, 0x0D); }},
        {"vq_setcpupara", [](int32_t h, bool) { return vq_setcpupara(h, 0x0D, 0, 0); }},
        {"vq_cpudown", [](int32_t h, bool) { return vq_cpudown(h); }},
    };
}

// The names of the entries before vq_exit, which are the ones with at least one pointer. Only the
// table's order separates the two groups.
const std::set<std::string> kWithPointers = [] {
    std::set<std::string> s;
    for (auto& op : operations())
        if (std::string(op.name) == "vq_exit")
            break;
        else
            s.insert(op.name);
    return s;
}();

} // namespace

// The count assertion at the end pins the table at 54 entries, so adding an operation means
// updating that number.
TEST_F(EmulatorTest, EveryOperationRefusesAClosedHandle) {
    // A handle that was valid and then closed, as opposed to 0, which never was one.
    const int32_t closed = vq_init(VQRF32_USB, 115200);
    ASSERT_EQ(vq_exit(closed), VQ_OK);
    for (auto& op : operations())
        EXPECT_EQ(op.call(closed, false), VQ_ERR_HANDLE) << op.name;
    for (auto& op : operations())
        EXPECT_EQ(op.call(0, false), VQ_ERR_HANDLE) << op.name;
    // Pointers are checked before the handle.
    for (auto& op : operations()) {
        // A closed handle with null pointers still gives VQ_ERR_ARG, which shows that pointers are
        // checked before the handle.
        if (kWithPointers.count(op.name)) {
            EXPECT_EQ(op.call(closed, true), VQ_ERR_ARG) << op.name;
        }
    }
    // 54 with a handle here, plus the two opens, vq_set_addr, hex_a and a_hex.
    EXPECT_EQ(operations().size() + 5, 59u);
}

// The same null-pointer check, made with the fixture's open handle h.
TEST_F(EmulatorTest, EveryOutputOrInputPointerIsChecked) {
    for (auto& op : operations()) {
        if (kWithPointers.count(op.name)) {
            EXPECT_EQ(op.call(h, true), VQ_ERR_ARG) << op.name;
        }
    }
}

TEST_F(EmulatorTest, EveryOperationCanBeMadeToFail) {
    for (auto& op : operations()) {
        // Arms the operation by name with count 1 and status 77. Even with valid arguments, its
        // next call must return exactly 77.
        ASSERT_EQ(vqemu::failCall(op.name, 1, 77), vqemu::FailCall::Pending) << op.name;
        EXPECT_EQ(op.call(h, false), 77) << op.name;
    }
    // Two bytes, used as hex_a's input and as a_hex's output.
    uint8_t b[2];
    // These three calls take no handle, so they are armed and checked one by one outside the
    // table.
    for (const char* name : {"vq_set_addr", "hex_a", "a_hex"})
        ASSERT_EQ(vqemu::failCall(name, 1, 77), vqemu::FailCall::Pending) << name;
    EXPECT_EQ(vq_set_addr(1), 77);
    EXPECT_EQ(hex_a(b, text, 1), 77);
    EXPECT_EQ(a_hex("00", b, 2), 77);
    // The opens return a handle, positive on success, so their failure is armed as the negative
    // -77.
    for (const char* name : {"vq_init", "vq_init_485"})
        ASSERT_EQ(vqemu::failCall(name, 1, -77), vqemu::FailCall::Pending) << name;
    EXPECT_EQ(vq_init(VQRF32_USB, 115200), -77);
    EXPECT_EQ(vq_init_485(VQRF32_USB, 115200), -77);
}

namespace {

struct ArgCase {
    const char* name;
    std::function<int16_t(int32_t handle)> call;
};

} // namespace

// Each case's argument is wrong whatever the handle, so its check must come before the handle's.
class ArgumentsBeforeHandle : public ::testing::TestWithParam<ArgCase> {};

// What the library can judge alone gives 5, whatever the handle.
TEST_P(ArgumentsBeforeHandle, BadArgumentGives5EvenWithABadHandle) {
    // This suite runs outside EmulatorTest, so it resets the emulator itself before and after. The
    // handle it opens is not closed with vq_exit.
    vqemu::reset();
    // Handle 0 is never valid, yet the answer is VQ_ERR_ARG and not VQ_ERR_HANDLE.
    EXPECT_EQ(GetParam().call(0), VQ_ERR_ARG);
    int32_t h = vq_init(VQRF32_USB, 115200);
    ASSERT_GT(h, 0);
    // An open handle does not change the answer either.
    EXPECT_EQ(GetParam().call(h), VQ_ERR_ARG);
    vqemu::reset();
}

// The last argument names each instance after ArgCase::name, so the names must stay unique and use
// only letters, digits or underscores. Each value breaks one rule that the operations table's own
// call keeps: 13 clock digits instead of 14, an EEPROM range one past VQ_EEPROM_SIZE, 11 key
// digits instead of 12, 4 block digits instead of 32, an APDU count of 3 for 2 bytes, and 7 or 9
// digits where the FM write takes 8.
INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsBeforeHandle,
    ::testing::Values(
        ArgCase{"BaudRate", [](int32_t h) { return vq_changebaud_485(h, 12345); }},
        ArgCase{"BroadcastAddress", [](int32_t h) { return vq_change_addr(h, 255); }},
        ArgCase{"DisplayMode", [](int32_t h) { return vq_disp_mode(h, 2); }},
        ArgCase{"ControlMode", [](int32_t h) { return vq_ctl_mode(h, 2); }},
        ArgCase{"Brightness", [](int32_t h) { return vq_setbright(h, 16); }},
        ArgCase{"RfMode", [](int32_t h) { return vq_config_card(h, 0x43); }},
        ArgCase{"ClockLength", [](int32_t h) { return vq_settimehex(h, "2606121214305"); }},
        ArgCase{"ClockDate", [](int32_t h) { return vq_settimehex(h, "25060229000000"); }},
        ArgCase{"DisplayText", [](int32_t h) { return vq_disp_str(h, "0123456789ABCDEFG"); }},
        ArgCase{"SettingsRange", [](int32_t h) { return srd_alleeprom(h, 14, 3, buf); }},
        ArgCase{"EepromReadRange", [](int32_t h) { return vq_srd_eeprom(h, VQ_EEPROM_SIZE - 1, 2, buf); }},
        ArgCase{"EepromWriteRange", [](int32_t h) { return vq_swr_eeprom(h, VQ_EEPROM_SIZE, 1, buf); }},
        ArgCase{"EepromHexRange", [](int32_t h) { return vq_srd_eepromhex(h, 600, 1, text); }},
        ArgCase{"EepromHexDigits", [](int32_t h) { return vq_swr_eepromhex(h, 0, 2, "00ZZ"); }},
        ArgCase{"RequestMode", [](int32_t h) { return vq_request(h, 2, reinterpret_cast<uint16_t*>(buf)); }},
        ArgCase{"CardMode", [](int32_t h) { return vq_card(h, 2, reinterpret_cast<uint32_t*>(buf)); }},
        ArgCase{"AnticollBits",
                [](int32_t h) { return vq_anticoll(h, 1, reinterpret_cast<uint32_t*>(buf)); }},
        ArgCase{"KeyMode", [](int32_t h) { return vq_authentication(h, 3, 0); }},
        ArgCase{"KeySector", [](int32_t h) { return vq_load_key_hex(h, 0, 64, "5E2D9C417A0B"); }},
        ArgCase{"KeyText", [](int32_t h) { return vq_authentication_passaddr_hex(h, 0, 4, "5E2D9C417A0"); }},
        ArgCase{"BlockText", [](int32_t h) { return vq_write_hex(h, 4, "0011"); }},
        ArgCase{"NegativeAmount", [](int32_t h) { return vq_decrement(h, 4, -1); }},
        ArgCase{"CpuParameterSeat", [](int32_t h) { return vq_setcpupara(h, 0x10, 0, 92); }},
        ArgCase{"ApduDigits", [](int32_t h) { return vq_cpuapdu_hex(h, 2, "00G4", buf, text); }},
        ArgCase{"ApduShorterThanItsCount", [](int32_t h) { return vq_cpuapdu_hex(h, 3, "0084", buf, text); }},
        ArgCase{"ProCommandDigits", [](int32_t h) { return vq_pro_commandhex(h, 1, "0x", buf, text, 7); }},
        ArgCase{"ProFrameWaiting", [](int32_t h) { return vq_pro_commandhex(h, 2, "0084", buf, text, 15); }},
        ArgCase{"ProFrameSize",
                [](int32_t h) { return vq_pro_commandlink_hex(h, 2, "0084", buf, text, 7, 15); }},
        ArgCase{"TypeBSlots", [](int32_t h) { return vq_request_b(h, 0, 5, 0, buf); }},
        ArgCase{"TypeBMode", [](int32_t h) { return vq_request_b(h, 0, 0, 2, buf); }},
        ArgCase{"AttribCid", [](int32_t h) { return vq_attrib(h, buf, 15); }},
        ArgCase{"ShcReadBlock16", [](int32_t h) { return vq_read_shc1102(h, 16, buf); }},
        ArgCase{"ShcWriteBlock255", [](int32_t h) { return vq_write_shc1102(h, 255, buf); }},
        ArgCase{"ShcPasswordNull", [](int32_t h) { return vq_auth_shc1102(h, nullptr); }},
        ArgCase{"FmReadAddress16", [](int32_t h) { return vq_read_fm11rf005_hex(h, 16, text); }},
        ArgCase{"FmWriteAddress16", [](int32_t h) { return vq_write_fm11rf005_hex(h, 16, "00112233"); }},
        ArgCase{"FmWriteNotHex", [](int32_t h) { return vq_write_fm11rf005_hex(h, 4, "0011223G"); }},
        ArgCase{"FmWriteSevenDigits", [](int32_t h) { return vq_write_fm11rf005_hex(h, 4, "0011223"); }},
        ArgCase{"FmWriteNineDigits", [](int32_t h) { return vq_write_fm11rf005_hex(h, 4, "001122334"); }},
        ArgCase{"FmWriteNull", [](int32_t h) { return vq_write_fm11rf005_hex(h, 4, nullptr); }}),
    [](const auto& param) { return std::string(param.param.name); });
