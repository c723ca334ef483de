// Every command of the main window: its text, its status-bar prompt, when it
// is enabled and when it carries a check mark. The frame builds its menus,
// toolbar and shortcuts from this table, MainView decides states with it.
#pragma once

#include "session/card_type.h"

#include <QString>

#include <optional>
#include <span>

namespace session {

enum class Availability {
    Always,
    PortOpen,
    PortClosed,
};

struct CommandInfo {
    int id;
    const char* text;   // menu text with its mnemonic, UTF-8, the source text of its translation
    const char* prompt; // "pane 0 text\ntooltip", or null
    Availability availability;
    std::optional<CardType> checkedFor; // check mark while the session holds this type
    const char* shortcut;               // key sequence of commands without a menu entry, or null
};

std::span<const CommandInfo> commandTable();
const CommandInfo* findCommand(int id);

// The menu text in the program's language.
QString menuText(const CommandInfo& command);
// The prompt's two parts: what pane 0 shows while the command is highlighted,
// and the tooltip of its toolbar button (empty when the prompt has no line break).
QString statusPrompt(const CommandInfo& command);
QString toolTipPrompt(const CommandInfo& command);
// The text without its mnemonic, "(&X)" or "&", and without a trailing "...".
QString plainText(const CommandInfo& command);

} // namespace session
