// What outlives a single dialog: the open reader, the port and baud
// selection, the key settings, the card type and the last sector chosen.
#pragma once

#include "readerapi/reader.h"
#include "session/card_type.h"
#include "session/key_kind.h"
#include "session/sector_key_table.h"

#include <QString>

#include <cstdint>

namespace session {

struct ReaderSession {
    readerapi::Reader reader; // closed until Open Port; closes itself with the session
    int portIndex = 0;        // 0 USB, 1-20 COM1-COM20
    int baudIndex = 9;        // 115200
    std::uint8_t keyType = 1; // 1 key A, 0 key B
    QString keyFileName = QStringLiteral("default.key");
    int keySet = 0;
    CardType cardType = CardType::MifareOne;
    session::SectorKeyTable sectorKeys; // the factory key in every sector
    int sectorNo = 0;
    // The contact seat or SAM slot the CPU card dialog last selected, kept
    // for the life of the program across its openings.
    std::uint8_t cpuSlotCode = 0;

    // Greater than 0 while a port is open.
    std::int32_t readerHandle() const { return reader.handle(); }
    bool isOpen() const { return reader.isOpen(); }
    // Closes an open reader; does nothing when none is.
    void close() { reader.close(); }
};

} // namespace session
