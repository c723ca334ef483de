// Runs one operation of the Intensify Test's script against the reader and
// says what happened in the result lines the operator reads. The dialog and
// the command-line runner share it; it has no widgets.
#pragma once

#include "engines/operation_script.h"
#include "readerapi/reader.h"

#include <functional>
#include <string>
#include <vector>

namespace engines {

struct StepOutcome {
    bool failed = false;
    std::vector<std::string> lines;
    bool unknown = false;  // a kind outside 0-9: logged, and the pass goes on
    bool noAnswer = false; // failed because the reader did not answer (or is closed)
    // Why a call failed, in words with its status ("no card in the field
    // (status 1)"): empty when no reader call failed (a step that does not
    // fit the card, a pattern read back different).
    std::string why = {};
};

struct StepOptions {
    bool haltMode = false; // "1.Find Card" wakes idle cards only
    std::string clockText; // for "8.Time Show": the time the pass began
};

// A step whose key mode, sector or block the card does not have fails with
// its failure line before any reader call.
StepOutcome runStep(const readerapi::Reader& reader, const ScriptOperation& operation,
                    const StepOptions& options);

struct PassResult {
    bool stopped = false; // a step failed and the pass did not go on
    bool stoppedAtFindCard = false;
    bool interrupted = false; // `interrupt` said so after a step
    std::size_t failures = 0;
};

// One pass over the script, from its first step for as long as there are
// steps (the script may change between steps: its length is read again each
// time). afterStep sees every step's outcome. A failed step ends the pass
// unless ceaseless; a pass that reaches its end halts the card. `interrupt`,
// when given, is asked after each step whether to end the pass there.
PassResult runPass(const readerapi::Reader& reader, const OperationScript& script, const StepOptions& options,
                   bool ceaseless, const std::function<void(std::size_t step, const StepOutcome&)>& afterStep,
                   const std::function<bool()>& interrupt = {});

// The block "5.Modify Key" writes: the sector's trailer (sectors of 16 blocks from 32 on).
int modifiedTrailer(int sector);

} // namespace engines
