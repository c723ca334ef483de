// The program's icons and translations live in a static library, whose resources are
// registered only on request.
#pragma once

namespace app {

// Safe to call any number of times.
void loadResources();

} // namespace app
