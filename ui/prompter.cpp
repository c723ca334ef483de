/*
 * Holds the installed prompter. While none is installed, current() falls back to a desktop
 * prompter built on first use.
 */
#include "ui/prompter.h"

#include "ui/desktop_prompter.h"

namespace ui {

namespace {
Prompter* installed = nullptr;
}

Prompter& Prompter::current() {
    static DesktopPrompter desktop;
    return installed ? *installed : desktop;
}

Prompter* Prompter::install(Prompter* prompter) {
    Prompter* previous = installed;
    installed = prompter;
    return previous;
}

} // namespace ui
