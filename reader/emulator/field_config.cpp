#include "field_config.h"

#include "classic_card.h"
#include "common/image_file.h"
#include "cpu_seats.h"
#include "type_b_card.h"
#include "vqproto/hex.h"

#include <cstdlib>
#include <fstream>

namespace vqemu {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<uint32_t> parseSerial(std::string_view text) {
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t v = 0;
    for (char c : text) {
        int d = vq::hexValue(c);
        if (d < 0) return std::nullopt;
        v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
}

// The raw image of a card family without sectors.
std::optional<std::vector<uint8_t>> readImage(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> data(limit + 1);
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

std::optional<uint8_t> seatFromName(std::string_view name) {
    static constexpr std::string_view names[] = {"contact", "sam1", "sam2", "sam3"};
    for (uint8_t i = 0; i < std::size(names); ++i)
        if (name == names[i]) return static_cast<uint8_t>(0x0C + i);
    return std::nullopt;
}

// The answer to reset a seat entry gives: the seat's usual card, none, or the digits'.
std::optional<std::vector<uint8_t>> seatCard(uint8_t seat, bool usual, std::string_view arg) {
    if (usual) return usualAnswerToReset(seat);
    if (arg == "empty") return std::vector<uint8_t>{};
    std::vector<uint8_t> answer(arg.size() / 2);
    if (arg.empty() || answer.size() > 255 || !vq::fromHex(arg, answer)) return std::nullopt;
    return answer;
}

} // namespace

std::optional<CardKind> cardKindFromName(std::string_view name) {
    if (name == "mifareone") return CardKind::MifareOne; // the long name of "m1"
    return common::typeForShortName(name);
}

std::vector<std::unique_ptr<Card>> parseFieldConfig(std::string_view config, std::string& errors) {
    return parseReaderConfig(config, errors).cards;
}

ReaderConfig parseReaderConfig(std::string_view config, std::string& errors) {
    ReaderConfig result;
    auto& cards = result.cards;
    while (!config.empty()) {
        size_t comma = config.find(',');
        std::string_view entry = trim(config.substr(0, comma));
        config = comma == std::string_view::npos ? std::string_view{} : config.substr(comma + 1);
        if (entry.empty()) continue;
        size_t colon = entry.find(':');
        std::string_view name = trim(entry.substr(0, colon));
        std::string_view arg =
            colon == std::string_view::npos ? std::string_view{} : trim(entry.substr(colon + 1));
        if (auto seat = seatFromName(name)) {
            if (auto card = seatCard(*seat, colon == std::string_view::npos, arg))
                result.seats.emplace_back(*seat, std::move(*card));
            else
                errors += "bad answer to reset '" + std::string(arg) + "' for " + std::string(name) + "\n";
            continue;
        }
        if (name == "typeb") {
            Pupi pupi = kDefaultPupi;
            if (colon != std::string_view::npos && !vq::fromHex(arg, pupi)) {
                errors += "bad Type B identifier '" + std::string(arg) + "'\n";
                continue;
            }
            cards.push_back(makeTypeBCard(pupi));
            continue;
        }
        auto kind = cardKindFromName(name);
        if (!kind) {
            errors += "unknown card kind '" + std::string(name) + "'\n";
            continue;
        }
        if (colon == std::string_view::npos) {
            cards.push_back(makeCard(*kind, 0));
            continue;
        }
        if (!arg.empty() && arg.front() == '@') {
            std::string path(arg.substr(1));
            std::unique_ptr<Card> card;
            std::string why;
            if (common::hasImage(*kind)) {
                // The families with sectors take any card image file; a name without one of
                // its extensions is raw bytes.
                const common::ImageParse image = common::readImageFile(path, *kind, common::ImageFormat::Raw);
                if (image.ok) card = makeCard(*kind, image.image.bytes());
                why = image.error;
            } else if (auto image = readImage(path, 4096)) {
                card = makeCard(*kind, *image);
                if (!card)
                    why = imageSize(*kind) ? "its image is " + std::to_string(imageSize(*kind)) +
                                                 " raw bytes, 4 a block; the file holds " +
                                                 std::to_string(image->size()) + " bytes"
                                           : "this kind of card takes no image";
            } else {
                why = "cannot open " + path;
            }
            if (!card) {
                errors += "cannot use card image '" + path + "' for " + std::string(name) +
                          (why.empty() ? "" : " (" + why + ")") + "\n";
                continue;
            }
            cards.push_back(std::move(card));
            continue;
        }
        auto serial = parseSerial(arg);
        if (!serial) {
            errors += "bad serial number '" + std::string(arg) + "'\n";
            continue;
        }
        cards.push_back(makeCard(*kind, *serial));
    }
    return result;
}

std::vector<std::unique_ptr<Card>> cardsFromEnvironment(std::string& errors) {
    const char* config = std::getenv("VQRF32_EMU_CARDS");
    if (!config) {
        std::vector<std::unique_ptr<Card>> cards;
        cards.push_back(makeCard(CardKind::MifareOne, 0));
        return cards;
    }
    return parseFieldConfig(config, errors);
}

} // namespace vqemu
