// What outlives a single dialog: the open reader, the port and baud
// selection, the key settings, the card type and the last sector chosen.
#pragma once

#include "app/card_type.h"

#include <QString>

#include <array>
#include <cstdint>

namespace app {

struct ReaderSession {
    static constexpr int kSectorCount = 64;

    std::int32_t readerHandle = 0; // greater than 0 while a port is open
    int portIndex = 0;             // 0 USB, 1-20 COM1-COM20
    int baudIndex = 9;             // 115200
    std::uint8_t keyType = 1;      // 1 key A, 0 key B
    QString keyFileName = QStringLiteral("default.key");
    int keySet = 0;
    CardType cardType = CardType::MifareOne;
    std::array<QString, kSectorCount> sectorKeys = defaultSectorKeys();
    int sectorNo = 0;

    bool isOpen() const { return readerHandle > 0; }
    // Closes an open reader; does nothing when none is.
    void close();

private:
    static std::array<QString, kSectorCount> defaultSectorKeys();
};

} // namespace app
