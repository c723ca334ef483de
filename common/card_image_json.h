// Card images in TAPLAB's JSON form (docs/card-images.md): the card type,
// the serial number, every block or null where it was not read, and the
// keys found per sector.
#pragma once

#include "common/card_image.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace common {

ImageParse parseJsonImage(std::span<const std::uint8_t> bytes, std::optional<CardType> type);
std::string formatJsonImage(const CardImage& image);

} // namespace common
