#include "app/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must not be used inside a namespace.
static void registerTaplabResources() {
    Q_INIT_RESOURCE(taplab);
    Q_INIT_RESOURCE(taplab_translations);
}

namespace app {

void loadResources() {
    static const bool registered = (registerTaplabResources(), true);
    Q_UNUSED(registered);
}

} // namespace app
