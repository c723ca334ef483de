#include "field_config.h"

#include "../src/hex.h"
#include "classic_card.h"
#include "common/card_image.h"

#include <cstdlib>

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

} // namespace

std::optional<CardKind> cardKindFromName(std::string_view name) {
    if (name == "mifareone") return CardKind::MifareOne; // the long name of "m1"
    return common::typeForShortName(name);
}

std::vector<std::unique_ptr<Card>> parseFieldConfig(std::string_view config, std::string& errors) {
    std::vector<std::unique_ptr<Card>> cards;
    while (!config.empty()) {
        size_t comma = config.find(',');
        std::string_view entry = trim(config.substr(0, comma));
        config = comma == std::string_view::npos ? std::string_view{} : config.substr(comma + 1);
        if (entry.empty()) continue;
        size_t colon = entry.find(':');
        std::string_view name = trim(entry.substr(0, colon));
        auto kind = cardKindFromName(name);
        if (!kind) {
            errors += "unknown card kind '" + std::string(name) + "'\n";
            continue;
        }
        if (colon == std::string_view::npos) {
            cards.push_back(makeCard(*kind, 0));
            continue;
        }
        std::string_view arg = trim(entry.substr(colon + 1));
        if (!arg.empty() && arg.front() == '@') {
            // Any image file of ours; a name without one of its extensions is raw bytes.
            std::string path(arg.substr(1));
            const common::ImageParse image =
                common::hasImage(*kind) ? common::readImageFile(path, *kind, common::ImageFormat::Raw)
                                        : common::ImageParse{};
            std::unique_ptr<Card> card = image.ok ? makeCard(*kind, image.image.bytes()) : nullptr;
            if (!card) {
                errors += "cannot use card image '" + path + "' for " + std::string(name) +
                          (image.error.empty() ? "" : " (" + image.error + ")") + "\n";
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
    return cards;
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
