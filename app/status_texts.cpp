#include "app/status_texts.h"

#include "session/baud_rates.h"

namespace app {

// The shell stands on the session layer throughout.
using namespace session;

QString portPaneText(int portIndex, int baudIndex) {
    if (portIndex == 0) return QStringLiteral("USB ");
    return QStringLiteral("COM%1,%2").arg(portIndex).arg(baudRate(baudIndex));
}

QString versionPaneText(const std::string& version) {
    // A version shorter than two characters gives what there is.
    const QString text = QString::fromLatin1(version);
    return QStringLiteral("Reader Version") + text.left(1) + u'.' + text.mid(1, 1);
}

} // namespace app
