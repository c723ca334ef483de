#include "engines/command_file_format.h"
#include "engines/operation_script.h"

#include <gtest/gtest.h>

namespace {

using engines::OperationKind;
using engines::OperationScript;
using engines::ScriptOperation;

TEST(OperationScript, RecordsAndDescriptionsForEachKind) {
    struct Case {
        ScriptOperation op;
        std::vector<std::uint8_t> head; // kind, param 1-3
        const char* description;
    };
    const Case cases[] = {
        {ScriptOperation::loadKey(5, 5, "5E2D9C417A0B"),
         {0, 5, 5, 0xFF},
         "Key Mode5  Sector:5  Key:5E2D9C417A0B"},
        {ScriptOperation::plain(OperationKind::FindCard), {1, 0xFF, 0xFF, 0xFF}, ""},
        {ScriptOperation::authentication(0, 1), {2, 0, 1, 0xFF}, "Key Mode:0  Sector:1"},
        {ScriptOperation::read(4), {3, 4, 0xFF, 0xFF}, "Operated Sector:4"},
        {ScriptOperation::write(255, std::string(32, 'F')),
         {4, 255, 0xFF, 0xFF},
         "Operated Sector:255  Write Data:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
        {ScriptOperation::modifyKey(33, "5E2D9C417A0BFF0780695E2D9C417A0B"),
         {5, 33, 0xFF, 0xFF},
         "Sector:33  Modify Key:5E2D9C417A0BFF0780695E2D9C417A0B"},
        {ScriptOperation::plain(OperationKind::TestBeep), {6, 0xFF, 0xFF, 0xFF}, ""},
        {ScriptOperation::plain(OperationKind::TestSam), {9, 0xFF, 0xFF, 0xFF}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.op.description(), c.description);
        OperationScript script;
        ASSERT_TRUE(script.append(c.op));
        const auto bytes = engines::formatCommandFile(script);
        ASSERT_EQ(bytes.size(), 44u);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4), c.head) << c.description;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 4)), c.op.text)
            << "zeros after the text";
    }
    EXPECT_EQ(engines::operationName(6), "6.Test Beep");
    EXPECT_EQ(engines::operationName(12), "Unknown operation 12");
}

TEST(OperationScript, HoldsFiftyAndShiftsOnDelete) {
    OperationScript script;
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(script.append(ScriptOperation::read(static_cast<std::uint8_t>(i))));
    EXPECT_FALSE(script.append(ScriptOperation::read(50))) << "the 51st is refused";
    EXPECT_EQ(script.size(), 50u);
    script.remove(0);
    EXPECT_EQ(script.at(0), ScriptOperation::read(1));
    EXPECT_EQ(script.size(), 49u);
    script.remove(100);
    EXPECT_EQ(script.size(), 49u);
}

TEST(CommandFile, RoundTripAndRefusedFiles) {
    OperationScript script;
    script.append(ScriptOperation::loadKey(6, 39, "7C41E9D0B236"));
    script.append(ScriptOperation::plain(OperationKind::TimeShow));
    script.append(ScriptOperation::modifyKey(2, "5E2D9C417A0BFF0780695E2D9C417A0B"));
    const auto bytes = engines::formatCommandFile(script);
    const auto back = engines::parseCommandFile(bytes);
    ASSERT_TRUE(std::holds_alternative<OperationScript>(back));
    EXPECT_EQ(std::get<OperationScript>(back), script);
    EXPECT_EQ(engines::formatCommandFile(std::get<OperationScript>(back)), bytes) << "byte for byte";

    const std::vector<std::uint8_t> fortyFive(45, 0);
    EXPECT_EQ(std::get<engines::CommandFileError>(engines::parseCommandFile(fortyFive)),
              engines::CommandFileError::BadLength);
    const std::vector<std::uint8_t> fiftyOne(51 * 44, 1);
    EXPECT_EQ(std::get<engines::CommandFileError>(engines::parseCommandFile(fiftyOne)),
              engines::CommandFileError::TooMany);
    EXPECT_TRUE(std::get<OperationScript>(engines::parseCommandFile({})).empty());
}

TEST(CommandFile, TextsWithoutZeroAreCutAndUnknownKindsKept) {
    std::vector<std::uint8_t> record(44, 'A');
    record[0] = 17;
    const auto parsed = std::get<OperationScript>(engines::parseCommandFile(record));
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed.at(0).kind, 17);
    EXPECT_EQ(parsed.at(0).text, std::string(40, 'A'));
}

} // namespace
