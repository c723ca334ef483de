// The card families as the session holds them, and how each is named in the
// status bar. The facts of each family are in common/card_family.h.
#pragma once

#include "common/card_family.h"

#include <QString>

namespace session {

using common::CardType;

// Pane text after the operator chose the type.
QString chosenCardTypeText(CardType type);
// Pane text after the type was detected on the reader; differs only for Ultralight.
QString detectedCardTypeText(CardType type);

} // namespace session
