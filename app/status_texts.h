// Status-bar texts that are built from what the reader and the port dialog report.
#pragma once

#include <QString>

#include <string>

namespace app {

// The port dialog's selection as it reports it: 101 for USB, 1-20 for COM1-COM20.
inline constexpr int kUsbPortSelection = 101;

// "USB " for the port list's first entry (0), otherwise e.g. "COM3,9600".
QString portPaneText(int portIndex, int baudIndex);

// "Reader Version" followed by the first two characters of the reader's
// version text with a dot between them ("10..." gives "Reader Version1.0").
QString versionPaneText(const std::string& version);

} // namespace app
