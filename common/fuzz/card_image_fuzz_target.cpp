// Card image files of any length and content against the image readers: the
// first byte picks the format and the card type the caller expects, the rest
// is the file. What is read must write back and read again the same.
#include "common/image_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    using common::CardType;
    using common::ImageFormat;
    static constexpr ImageFormat kFormats[] = {ImageFormat::Raw, ImageFormat::Eml, ImageFormat::Json};
    static constexpr CardType kTypes[] = {CardType::MifareOne, CardType::MifareS70, CardType::Fm11rf32,
                                          CardType::Ultralight};
    const ImageFormat format = kFormats[data[0] % 3];
    const unsigned pick = data[0] / 3 % 5;
    const std::optional<CardType> type = pick < 4 ? std::optional<CardType>(kTypes[pick]) : std::nullopt;
    const std::span<const std::uint8_t> file(data + 1, size - 1);

    const common::ImageParse read = common::parseImage(format, file, type);
    if (!read.ok) {
        if (read.error.empty()) __builtin_trap(); // a refusal always says why
        return 0;
    }
    const common::CardImage& image = read.image;
    const auto layout = image.layout();
    if (type && image.type != *type) __builtin_trap();
    if (image.blocks.size() != static_cast<std::size_t>(layout.blockCount()) ||
        image.unread.size() != image.blocks.size() ||
        image.keys.size() != static_cast<std::size_t>(layout.sectorCount()))
        __builtin_trap();
    for (std::size_t b = 0; b < image.blocks.size(); ++b)
        if (image.unread[b] && image.blocks[b] != common::ImageBlock{}) __builtin_trap();

    // Raw bytes hold a sector not read whole as zeros, its trailer too, or its
    // missing blocks would pass for zeros read from the card.
    const std::string raw = common::formatImage(ImageFormat::Raw, image);
    for (int s : image.unreadSectors())
        for (int b = layout.firstBlock(s); b <= layout.trailer(s); ++b)
            if (raw.find_first_not_of('\0', static_cast<std::size_t>(b) * 16) <
                static_cast<std::size_t>(b + 1) * 16)
                __builtin_trap();

    const std::string written = common::formatImage(format, image);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size());
    const common::ImageParse again = common::parseImage(format, bytes, type);
    if (!again.ok || !(again.image == image)) __builtin_trap();
    return 0;
}
