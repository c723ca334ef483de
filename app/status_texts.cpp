#include "app/status_texts.h"

#include "app/baud_rates.h"

#include <QByteArray>

namespace app {

QString portPaneText(int portSelection, int baudIndex) {
    if (portSelection == kUsbPortSelection) return QStringLiteral("USB ");
    return QStringLiteral("COM%1,%2").arg(portSelection).arg(baudRate(baudIndex));
}

QString versionPaneText(const QByteArray& version) {
    // A version shorter than two characters gives what there is.
    return QStringLiteral("Reader Version") + QString::fromLatin1(version.left(1)) + u'.' +
           QString::fromLatin1(version.mid(1, 1));
}

} // namespace app
