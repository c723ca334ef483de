// Numbers typed into form fields: optional blanks, an optional sign, decimal
// digits, optional blanks, and nothing else. A number the type cannot hold
// does not convert.
#pragma once

#include <QString>

#include <optional>

namespace ui {

std::optional<int> parseInt(const QString& text);
// A minus sign does not convert, not even before 0.
std::optional<unsigned> parseUnsigned(const QString& text);

// The number a text begins with, as C's atoi reads it: blanks, an optional
// sign and the digits that follow; 0 when there are none. A number past the
// range of int gives the nearest end of it.
int leadingInt(const QString& text);

} // namespace ui
