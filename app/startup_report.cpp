#include "app/startup_report.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace app {

double millisecondsSinceProcessStart() {
    // Field 22 of /proc/self/stat is the start time in clock ticks after boot;
    // the command name before it (in parentheses) may hold blanks.
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string skipped;
    for (int field = 3; field < 22; ++field)
        fields >> skipped;
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;

    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    const auto ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    return nowMs - static_cast<double>(startTicks) * 1e3 / ticksPerSecond;
}

void exitWhenShown() {
    QTimer::singleShot(0, qApp, [] {
        std::printf("main window shown after %.0f ms\n", millisecondsSinceProcessStart());
        std::fflush(stdout);
        // Not quit(): that would close the window, and so ask the exit question.
        QCoreApplication::exit(0);
    });
}

} // namespace app
