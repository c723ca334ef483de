#include "app/reader_session.h"

#include "vqrf32.h"

namespace app {

void ReaderSession::close() {
    if (!isOpen()) return;
    vq_exit(readerHandle);
    readerHandle = 0;
}

std::array<QString, ReaderSession::kSectorCount> ReaderSession::defaultSectorKeys() {
    std::array<QString, kSectorCount> keys;
    keys.fill(QStringLiteral("5E2D9C417A0B"));
    return keys;
}

} // namespace app
