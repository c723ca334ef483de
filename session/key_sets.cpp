#include "session/key_sets.h"

#include <QCoreApplication>

namespace session {

QStringList keySetNames() {
    return {QCoreApplication::translate("session::KeySets", "第一套密码"),
            QCoreApplication::translate("session::KeySets", "第二套密码"),
            QCoreApplication::translate("session::KeySets", "第三套密码")};
}

} // namespace session
