// The application side of the emulated smart cards: a small ISO/IEC 7816-4
// card with a file tree and the commands to walk and use it. Contact cards,
// SAMs and the contactless CPU cards (Type A and Type B) all answer through
// this one class; what carries the commands (contacts, ISO/IEC 14443-4
// blocks) lives with each card.
//
// Files of every card:
//   3F00  MF
//     0001  EF, SFI 1, 16 bytes, read-only: the card's label, padded with blanks
//     1001  DF named F0 54 41 50 4C 41 42 01 ("\xF0" "TAPLAB" "\x01")
//       0101  EF, SFI 1, 32 bytes of 00
//       0102  EF, SFI 2, 240 bytes 00 01 02 ... EF
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace vqemu {

// An answer is at most 255 bytes, status word included.
inline constexpr size_t kMaxAnswerData = 253;

namespace sw {
inline constexpr uint16_t kOk = 0x9000;
inline constexpr uint16_t kEndOfFile = 0x6282;      // fewer bytes than Le before the end
inline constexpr uint16_t kWrongLength = 0x6700;    // Lc or Le wrong, or no such command form
inline constexpr uint16_t kSecurity = 0x6982;       // the file cannot be written
inline constexpr uint16_t kConditions = 0x6985;     // GET RESPONSE with nothing waiting
inline constexpr uint16_t kNoCurrentEf = 0x6986;    // READ/UPDATE BINARY with no EF selected
inline constexpr uint16_t kFileNotFound = 0x6A82;   // SELECT or SFI names no file
inline constexpr uint16_t kNotEnoughSpace = 0x6A84; // UPDATE BINARY past the end of the file
inline constexpr uint16_t kWrongP1P2 = 0x6A86;      // P1 or P2 not one the command knows
inline constexpr uint16_t kOffsetOutside = 0x6B00;  // offset at or beyond the end of the file
inline constexpr uint16_t kUnknownInstruction = 0x6D00;
inline constexpr uint16_t kWrongClass = 0x6E00;
} // namespace sw

inline constexpr uint8_t kApplicationName[] = {0xF0, 'T', 'A', 'P', 'L', 'A', 'B', 0x01};

class Iso7816Card {
public:
    // label: the text of EF 0001; seed: where the card's challenges start.
    Iso7816Card(std::string_view label, uint32_t seed);

    // As after an answer to reset: the MF current, no EF, no answer waiting.
    // The files keep what was written to them.
    void reset();
    // One command APDU (CLA INS P1 P2 [Lc data] [Le]), short lengths only;
    // the answer is the response data and SW1 SW2, at most 255 bytes.
    std::vector<uint8_t> process(std::span<const uint8_t> apdu);

private:
    struct File {
        uint16_t id;
        int parent; // index, -1 for the MF
        bool dedicated;
        std::vector<uint8_t> name; // DF name
        uint8_t sfi;               // 0: none
        bool readOnly;
        std::vector<uint8_t> data;
    };
    struct Command {
        uint8_t cla, ins, p1, p2;
        std::span<const uint8_t> data;
        bool hasLe;
        size_t ne; // Le, 256 for 00
    };

    std::vector<uint8_t> select(const Command& c);
    std::vector<uint8_t> readBinary(const Command& c);
    std::vector<uint8_t> updateBinary(const Command& c);
    std::vector<uint8_t> getChallenge(const Command& c);
    std::vector<uint8_t> getResponse(const Command& c);
    // The EF a READ or UPDATE BINARY works on (selecting it when P1 names an
    // SFI) and the offset, or a status word.
    uint16_t binaryTarget(const Command& c, int& ef, size_t& offset);
    // Data with its status word when Le leaves room for it; otherwise the
    // data waits for GET RESPONSE and the answer is 61xx.
    std::vector<uint8_t> answer(std::vector<uint8_t> data, uint16_t status, const Command& c);
    int findChild(int dir, uint16_t id) const;

    std::vector<File> files_; // the MF first
    int currentDf_ = 0;
    int currentEf_ = -1;
    std::vector<uint8_t> waiting_; // for GET RESPONSE
    uint32_t random_;
};

// The answer's status word, 0 for an answer shorter than two bytes.
uint16_t statusWord(std::span<const uint8_t> answer);

} // namespace vqemu
