/*
 * Keeps at most one installed translator in a function-local static. The old one is removed only
 * after the new one has loaded.
 */
#include "app/language.h"

#include "app/resources.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

namespace app {

namespace {

const QString kSourceLanguage = QStringLiteral("zh");

// A function-local static owns the installed translator for the whole run, since it must outlive
// its installation in the application.
std::unique_ptr<QTranslator>& installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

QStringList languages() {
    return {kSourceLanguage, QStringLiteral("en")};
}

bool useLanguage(const QString& language) {
    if (!languages().contains(language)) return false;
    loadResources();
    auto translator = std::make_unique<QTranslator>();
    // The new translation loads before the old one is touched, so a failed load leaves the current
    // language showing.
    if (language != kSourceLanguage && !translator->load(QStringLiteral(":/i18n/taplab_%1.qm").arg(language)))
        return false;
    if (installed()) QCoreApplication::removeTranslator(installed().get());
    installed().reset();
    // The source language needs no translator, and the new one is discarded.
    if (language == kSourceLanguage) return true;
    QCoreApplication::installTranslator(translator.get());
    installed() = std::move(translator);
    return true;
}

} // namespace app
