// The Intensify Test's script: up to fifty operations, each one record of
// kind, three parameter bytes and a text of at most forty characters, the
// same record a command file holds. No Qt: the command-line runner and the
// fuzz target use it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engines {

enum class OperationKind : std::uint8_t {
    LoadKey = 0,
    FindCard = 1,
    Authentication = 2,
    Read = 3,
    Write = 4,
    ModifyKey = 5,
    TestBeep = 6,
    TestE2 = 7,
    TimeShow = 8,
    TestSam = 9,
};

inline constexpr std::array<const char*, 10> kOperationNames{
    "0.Load Key",   "1.Find Card", "2.Authentication", "3.Read",      "4.Write",
    "5.Modify Key", "6.Test Beep", "7.Test E2",        "8.Time Show", "9.Test SAM",
};

// The name of a kind; a kind outside 0-9 (from a file) says what it is.
std::string operationName(std::uint8_t kind);

struct ScriptOperation {
    static constexpr std::size_t kTextSize = 40;
    static constexpr std::uint8_t kUnused = 0xFF;

    std::uint8_t kind = kUnused;
    std::uint8_t param1 = kUnused; // key mode (kinds 0, 2), block (3, 4), sector (5)
    std::uint8_t param2 = kUnused; // sector (kinds 0, 2)
    std::uint8_t param3 = kUnused; // reserved
    std::string text;              // key, block data or trailer: at most kTextSize characters

    // A record of the kind with only the fields the kind uses.
    static ScriptOperation loadKey(std::uint8_t keyMode, std::uint8_t sector, std::string_view key);
    static ScriptOperation authentication(std::uint8_t keyMode, std::uint8_t sector);
    static ScriptOperation read(std::uint8_t block);
    static ScriptOperation write(std::uint8_t block, std::string_view data);
    static ScriptOperation modifyKey(std::uint8_t sector, std::string_view trailer);
    static ScriptOperation plain(OperationKind kind);

    // The line under the script that tells the operation's parameters.
    std::string description() const;
    // Whether its key mode, sector and block are ones the card has: key modes
    // 0-2 and 4-6, the S70's sectors 0-39 and blocks 0-255, in which the
    // Intensify Test numbers MIFARE One and S70 cards alike. The parameter
    // dialogs allow no other; a command file may hold anything.
    bool withinCard() const;

    bool operator==(const ScriptOperation&) const = default;
};

class OperationScript {
public:
    static constexpr std::size_t kCapacity = 50;

    std::size_t size() const { return operations_.size(); }
    bool empty() const { return operations_.empty(); }
    bool full() const { return operations_.size() >= kCapacity; }
    const ScriptOperation& at(std::size_t index) const { return operations_.at(index); }
    // False when the script is full: nothing is ever written past it.
    bool append(const ScriptOperation& operation);
    void remove(std::size_t index);
    void replace(std::size_t index, const ScriptOperation& operation);
    void clear() { operations_.clear(); }

    bool operator==(const OperationScript&) const = default;

private:
    std::vector<ScriptOperation> operations_;
};

} // namespace engines
