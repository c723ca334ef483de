#include "engines/step_runner.h"

#include "cardrules/block_rules.h"
#include "common/sector_layout.h"
#include "readerapi/status.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace engines {

namespace {

constexpr std::uint16_t kTestBeep = 20;
constexpr std::size_t kE2Bytes = 50;

StepOutcome failure(readerapi::Status status, std::string line) {
    return {true,
            {std::move(line)},
            false,
            status == readerapi::status::kLinkFailure || status == readerapi::status::kNotOpen,
            readerapi::statusText(status)};
}

StepOutcome line(readerapi::Status status, const char* success, const char* failed) {
    if (status != 0) return failure(status, failed);
    return {false, {success}};
}

// The S70's numbering: sectors of sixteen blocks from 32 on.
constexpr common::SectorLayout kLayout = common::SectorLayout::of(common::CardType::MifareS70);

// The line a kind fails with, for a step that does not fit the card.
const char* failureLine(std::uint8_t kind) {
    switch (static_cast<OperationKind>(kind)) {
    case OperationKind::LoadKey:
        return "vq_load_key_hex Error!";
    case OperationKind::Authentication:
        return "vq_authentication Error!";
    case OperationKind::Read:
        return "vq_read_hex Error!";
    case OperationKind::Write:
        return "vq_write_hex Error!";
    default:
        return "Midify Key Error!";
    }
}

StepOutcome testE2(const readerapi::Reader& reader) {
    std::vector<std::uint8_t> pattern(kE2Bytes);
    std::iota(pattern.begin(), pattern.end(), std::uint8_t{0});
    reader.writeMemory(0, pattern);
    const auto back = reader.readMemory(0, static_cast<std::int32_t>(kE2Bytes));
    if (!back) return failure(back.status(), "Operation on E2 Error!");
    return {*back != pattern, {*back == pattern ? "Operation on E2 success!" : "Operation on E2 Error!"}};
}

} // namespace

int modifiedTrailer(int sector) {
    return kLayout.trailer(sector);
}

StepOutcome runStep(const readerapi::Reader& reader, const ScriptOperation& op, const StepOptions& options) {
    // A command file may hold any byte: past sector 39, say, the trailer "5.Modify Key"
    // writes would not fit its byte and would name another sector's.
    if (!op.withinCard()) return {true, {failureLine(op.kind)}};
    switch (op.kind) {
    case 0:
        return line(reader.loadKey(op.param1, op.param2, op.text), "vq_load_key_hex OK!",
                    "vq_load_key_hex Error!");
    case 1: {
        const auto card =
            reader.card(options.haltMode ? readerapi::RequestMode::IdleOnly : readerapi::RequestMode::All);
        if (card) return {false, {"vq_card OK!"}};
        return failure(card.status(),
                       card.status() == readerapi::status::kNoCard ? "Can't find card!" : "vq_card Error!");
    }
    case 2:
        return line(reader.authenticate(op.param1, op.param2), "vq_authentication OK!",
                    "vq_authentication Error!");
    case 3: {
        const auto digits = reader.readHex(op.param1);
        if (!digits) return failure(digits.status(), "vq_read_hex Error!");
        return {false, {"vq_read_hex OK!" + digits->substr(0, 32)}};
    }
    case 4:
        return line(reader.writeHex(op.param1, op.text), "vq_write_hex OK!", "vq_write_hex Error!");
    case 5: {
        // Access bits that do not match their inverted copy would lock the sector for good.
        if (cardrules::hasMalformedAccessBits(QString::fromStdString(op.text)))
            return {true, {"Midify Key Error!"}};
        const auto block = static_cast<std::uint8_t>(modifiedTrailer(op.param1));
        return line(reader.writeHex(block, op.text), "Modify Key OK!", "Midify Key Error!");
    }
    case 6:
        return line(reader.beep(kTestBeep), "vq_beep OK!", "vq_beep Error!");
    case 7:
        return testE2(reader);
    case 8: {
        const readerapi::Status set = reader.setTime(options.clockText);
        if (set == 0) reader.controlMode(1); // the reader shows its clock
        return line(set, "vq_settimehex OK!", "vq_settimehex Error!");
    }
    case 9: {
        const auto answer = reader.cpuResetHex();
        if (!answer) return failure(answer.status(), "vq_cpureset_hex Error!");
        return {false, {"vq_cpureset_hex OK,Data is:", *answer}};
    }
    default:
        return {false, {"Unkownn Operation"}, true};
    }
}

PassResult runPass(const readerapi::Reader& reader, const OperationScript& script, const StepOptions& options,
                   bool ceaseless, const std::function<void(std::size_t, const StepOutcome&)>& afterStep,
                   const std::function<bool()>& interrupt) {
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
        if (interrupt && interrupt()) {
            result.interrupted = true;
            return result;
        }
    }
    reader.halt();
    return result;
}

} // namespace engines
