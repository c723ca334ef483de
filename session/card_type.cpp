#include "session/card_type.h"

namespace session {

namespace {

const QString kPrefix = QStringLiteral("Current Card Type:");

} // namespace

QString chosenCardTypeText(CardType type) {
    return kPrefix + QString::fromLatin1(common::cardFamily(type).chosenName);
}

QString detectedCardTypeText(CardType type) {
    return kPrefix + QString::fromLatin1(common::cardFamily(type).detectedName);
}

} // namespace session
