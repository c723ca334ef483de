#include "testing/step_runner.h"

#include "common/sector_layout.h"
#include "mifare/block_rules.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace engines {

namespace {

constexpr std::uint16_t kTestBeep = 20;
constexpr std::size_t kE2Bytes = 50;

StepOutcome line(bool ok, const char* success, const char* failure) {
    return {!ok, {ok ? success : failure}};
}

StepOutcome testE2(const readerapi::Reader& reader) {
    std::vector<std::uint8_t> pattern(kE2Bytes);
    std::iota(pattern.begin(), pattern.end(), std::uint8_t{0});
    reader.writeMemory(0, pattern);
    const auto back = reader.readMemory(0, static_cast<std::int32_t>(kE2Bytes));
    return line(back && *back == pattern, "Operation on E2 success!", "Operation on E2 Error!");
}

} // namespace

int modifiedTrailer(int sector) {
    // The S70's numbering: sectors of sixteen blocks from 32 on.
    return common::SectorLayout::of(common::CardType::MifareS70).trailer(sector);
}

StepOutcome runStep(const readerapi::Reader& reader, const ScriptOperation& op, const StepOptions& options) {
    switch (op.kind) {
    case 0:
        return line(reader.loadKey(op.param1, op.param2, op.text) == 0, "vq_load_key_hex OK!",
                    "vq_load_key_hex Error!");
    case 1: {
        const auto card = reader.card(options.haltMode ? 0 : 1);
        if (card) return {false, {"vq_card OK!"}};
        return {true, {card.status() == 1 ? "Can't find card!" : "vq_card Error!"}};
    }
    case 2:
        return line(reader.authenticate(op.param1, op.param2) == 0, "vq_authentication OK!",
                    "vq_authentication Error!");
    case 3: {
        const auto digits = reader.readHex(op.param1);
        if (!digits) return {true, {"vq_read_hex Error!"}};
        return {false, {"vq_read_hex OK!" + digits->substr(0, 32)}};
    }
    case 4:
        return line(reader.writeHex(op.param1, op.text) == 0, "vq_write_hex OK!", "vq_write_hex Error!");
    case 5: {
        // Access bits that do not match their inverted copy would lock the sector for good.
        if (mifare::hasMalformedAccessBits(QString::fromStdString(op.text)))
            return {true, {"Midify Key Error!"}};
        const auto block = static_cast<std::uint8_t>(modifiedTrailer(op.param1));
        return line(reader.writeHex(block, op.text) == 0, "Modify Key OK!", "Midify Key Error!");
    }
    case 6:
        return line(reader.beep(kTestBeep) == 0, "vq_beep OK!", "vq_beep Error!");
    case 7:
        return testE2(reader);
    case 8: {
        const bool set = reader.setTime(options.clockText) == 0;
        if (set) reader.controlMode(1); // the reader shows its clock
        return line(set, "vq_settimehex OK!", "vq_settimehex Error!");
    }
    case 9: {
        const auto answer = reader.cpuResetHex();
        if (!answer) return {true, {"vq_cpureset_hex Error!"}};
        return {false, {"vq_cpureset_hex OK,Data is:", *answer}};
    }
    default:
        return {false, {"Unkownn Operation"}};
    }
}

PassResult runPass(const readerapi::Reader& reader, const OperationScript& script, const StepOptions& options,
                   bool ceaseless, const std::function<void(std::size_t, const StepOutcome&)>& afterStep) {
    PassResult result;
    for (std::size_t i = 0; i < script.size(); ++i) {
        const bool findCard = script.at(i).kind == static_cast<std::uint8_t>(OperationKind::FindCard);
        const StepOutcome outcome = runStep(reader, script.at(i), options);
        if (outcome.failed) ++result.failures;
        afterStep(i, outcome);
        if (outcome.failed && !ceaseless) {
            // Stopped here: no halt.
            result.stopped = true;
            result.stoppedAtFindCard = findCard;
            return result;
        }
    }
    reader.halt();
    return result;
}

} // namespace engines
