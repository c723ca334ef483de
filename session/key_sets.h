// The names of the reader's three key sets, as the key-set lists show them.
#pragma once

#include <QStringList>

namespace session {

// "第一套密码", "第二套密码", "第三套密码", in the program's language.
QStringList keySetNames();

} // namespace session
