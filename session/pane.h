// The status bar's panes, by what they hold.
#pragma once

namespace session::pane {

enum Id : int {
    Prompt = 0,
    Port = 1,
    CardType = 2,
    CardSerial = 3,
    SoftwareVersion = 4,
    ReaderVersion = 5,
};

} // namespace session::pane
