// Command files on disk (command_file_format.h).
#pragma once

#include "engines/operation_script.h"

#include <QString>

#include <string>

namespace engines {

struct CommandFileRead {
    enum class Outcome {
        Read,
        CannotOpen, // passed over without a message (also a device, a FIFO, a folder)
        BadLength,  // not a whole number of 44-byte records
        TooMany,    // more operations than a script holds
    };
    Outcome outcome = Outcome::CannotOpen;
    OperationScript script; // when Read
    std::string why;        // when CannotOpen: for a person to read
};

// Only a regular file is read, and never more than a full script's bytes
// and one: a device or a FIFO is refused at once.
CommandFileRead readCommandFile(const QString& path);
// The whole file or nothing: a file that is there stays as it was when the
// new one cannot be written completely.
bool writeCommandFile(const QString& path, const OperationScript& script);

} // namespace engines
