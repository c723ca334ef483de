// The program's language: its texts are written in Chinese, and a translation
// embedded under :/i18n gives them in another language.
#pragma once

#include <QString>
#include <QStringList>

namespace app {

// The languages --lang takes; the first is the one the texts are written in.
QStringList languages();

// Shows the program's texts in `language` from now on ("zh" removes any
// translation). False, with nothing changed, for a language we have no texts in.
bool useLanguage(const QString& language);

} // namespace app
