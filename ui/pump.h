// Lets a long pass over the cards hear the operator between two card operations.
#pragma once

namespace ui {

// Delivers what is waiting in the event queue now, without waiting for more.
// Qt has no call that takes exactly one message, so this is one pass of the
// event loop: a click on Stop or Exit made during the pass gets handled. A
// timer is never delivered again while its own tick is still running, so a
// tick that pumps cannot re-enter itself.
void pumpOneMessage();

} // namespace ui
