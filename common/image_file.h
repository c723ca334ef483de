// Card image files, in the format the name's extension gives:
//   .mfd, .bin  the raw bytes, 16 a block: 1024 for MIFARE One, 4096 for S70 and FM11RF32
//   .eml        one block a line, 32 hexadecimal digits
//   .json       our own schema (docs/card-images.md): card type, serial number,
//               blocks, the keys found per sector, the sectors not read
// Every reader is bounded: nothing larger than kMaxImageFileSize is looked at.
#pragma once

#include "common/card_image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace common {

enum class ImageFormat { Raw, Eml, Json };

// The format the file name's extension stands for (in any case), or nothing.
std::optional<ImageFormat> imageFormatOf(std::string_view path);

inline constexpr std::size_t kMaxImageFileSize = 64 * 1024;

// The image a file's bytes hold. `type` is the family the caller expects: an
// image of another family (or another size) is refused. Without it a raw or
// .eml image of 4096 bytes is taken for an FM11RF32 when its block 0 gives the
// FM11RF32's selection size, for an S70 otherwise.
ImageParse parseImage(ImageFormat format, std::span<const std::uint8_t> bytes,
                      std::optional<CardType> type = std::nullopt);
// The file's bytes for the image. Raw and .eml files cannot mark unread
// blocks: a sector not read whole holds zeros, trailer included.
std::string formatImage(ImageFormat format, const CardImage& image);

// Reads the file (in the format of its extension, or `fallback` when it has
// none of ours) and parses it; refuses a file larger than kMaxImageFileSize
// without reading it all.
ImageParse readImageFile(const std::string& path, std::optional<CardType> type = std::nullopt,
                         std::optional<ImageFormat> fallback = std::nullopt);
// Writes the image whole or not at all (a file that is there stays as it was
// when the new one cannot be written completely). The format comes from the
// extension. Empty when written, otherwise what went wrong.
std::string writeImageFile(const std::string& path, const CardImage& image);

} // namespace common
