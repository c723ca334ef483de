// What a smart card's first answer says: the answer to reset of a contact
// card (ISO/IEC 7816-3) and the answer to select of a contactless Type A card
// (ISO/IEC 14443-4) and the request answer of a Type B card, decoded into their parts and into one line for
// the operator.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cards {

struct InterfaceByte {
    std::string name; // "TA1", "TD2", ...
    std::uint8_t value = 0;
};

class AnswerToReset {
public:
    enum class Convention { Direct, Inverse };

    // The answer's parts, or the reason it is not a well-formed answer to reset.
    static AnswerToReset decode(std::span<const std::uint8_t> bytes);

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    Convention convention() const { return convention_; }
    // Protocols the card offers, in the order of its TD bytes; T=0 when it names none.
    const std::vector<int>& protocols() const { return protocols_; }
    const std::vector<InterfaceByte>& interfaceBytes() const { return interfaceBytes_; }
    const std::vector<std::uint8_t>& historicalBytes() const { return historical_; }
    // The check byte, present when a protocol other than T=0 is offered.
    std::optional<std::uint8_t> checkByte() const { return tck_; }
    bool checkByteCorrect() const { return tckCorrect_; }

    // One line, for example
    // "ATR: direct convention; T=1; TA1=96 (Fi 512, Di 32) TD1=81 TD2=31; historical bytes 4A 43; TCK 5A
    // correct"
    std::string describe() const;

private:
    std::string error_;
    Convention convention_ = Convention::Direct;
    std::vector<int> protocols_;
    std::vector<InterfaceByte> interfaceBytes_;
    std::vector<std::uint8_t> historical_;
    std::optional<std::uint8_t> tck_;
    bool tckCorrect_ = false;
};

class AnswerToSelect {
public:
    // The ATS as the card sends it, length byte TL first.
    static AnswerToSelect decode(std::span<const std::uint8_t> bytes);

    bool valid() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    // The largest frame the card accepts, from FSCI.
    int maxFrameSize() const { return maxFrameSize_; }
    const std::vector<InterfaceByte>& interfaceBytes() const { return interfaceBytes_; }
    const std::vector<std::uint8_t>& historicalBytes() const { return historical_; }

    // "ATS: frames up to 64 bytes; TA=00 TB=81 (FWI 8, SFGI 1) TC=02; historical bytes 80 31"
    std::string describe() const;

private:
    std::string error_;
    int maxFrameSize_ = 0;
    std::vector<InterfaceByte> interfaceBytes_;
    std::vector<std::uint8_t> historical_;
};

// The answer of a Type B card to a request (ATQB): "ATQB: identifier 01020304;
// application data 00000000; frames up to 64 bytes; ISO/IEC 14443-4".
std::string describeTypeBAnswer(std::span<const std::uint8_t> bytes);

} // namespace cards
