// Seeds for the card image fuzzer: a good image of each card in each format,
// with keys found and a sector not read, as the fuzz target takes its input
// (a first byte for the format and the card, then the file). Without them the
// fuzzer would seldom build a whole 4 KB image by itself.
#include "common/factory_key.h"
#include "common/image_file.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: card_image_seeds FOLDER\n");
        return 2;
    }
    using common::CardType;
    using common::ImageFormat;
    // In the fuzz target's order: the first byte is format + 3 × card.
    const ImageFormat formats[] = {ImageFormat::Raw, ImageFormat::Eml, ImageFormat::Json};
    const CardType types[] = {CardType::MifareOne, CardType::MifareS70, CardType::Fm11rf32};
    for (unsigned t = 0; t < std::size(types); ++t) {
        common::CardImage image = common::blankImage(types[t]);
        for (std::size_t b = 0; b < image.blocks.size(); ++b)
            image.blocks[b].fill(static_cast<std::uint8_t>(b * 7 + t));
        if (types[t] == CardType::Fm11rf32)
            image.blocks[0][5] = 0x53; // its selection size, as block 0 holds it
        std::copy_n(image.blocks[0].begin(), image.serial.size(), image.serial.begin());
        image.keys[1].a = {true, common::kFactoryKey};
        image.blocks[8] = image.blocks[9] = image.blocks[10] = image.blocks[11] = {};
        image.unread[8] = image.unread[9] = image.unread[10] = image.unread[11] = 1;
        for (unsigned f = 0; f < std::size(formats); ++f) {
            const std::string path =
                std::string(argv[1]) + "/seed-" + std::to_string(t) + "-" + std::to_string(f);
            std::ofstream out(path, std::ios::binary);
            out << static_cast<char>(f + 3 * t) << common::formatImage(formats[f], image);
            if (!out) {
                std::fprintf(stderr, "card_image_seeds: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    return 0;
}
