// Reading and writing key files (key_file_format.h) on disk.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace keys {

struct KeyFileRead {
    enum class Outcome {
        Read,
        CannotOpen, // passed over without a message (also a device, a FIFO, a file past 64 KiB)
        TooShort,   // fewer bytes than the rows need: nothing is taken
    };
    Outcome outcome = Outcome::CannotOpen;
    std::vector<QString> entries; // when Read
    std::string why;              // when CannotOpen: for a person to read
};

// The first `rows` entries of the file.
KeyFileRead readKeyFile(const QString& path, int rows);

// Writes the whole file or nothing: a file that is there stays as it was
// when the new one cannot be written completely. False on failure.
bool writeKeyFile(const QString& path, const std::vector<QString>& entries);

} // namespace keys
