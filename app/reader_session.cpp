#include "app/reader_session.h"

namespace app {

std::array<QString, ReaderSession::kSectorCount> ReaderSession::defaultSectorKeys() {
    std::array<QString, kSectorCount> keys;
    keys.fill(QStringLiteral("5E2D9C417A0B"));
    return keys;
}

} // namespace app
