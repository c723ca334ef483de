#include "keys/load_key_s70_dialog.h"

#include "session/key_sets.h"

namespace keys {

LoadKeyS70Dialog::LoadKeyS70Dialog(QWidget* parent)
    : LoadKeyDialogBase(parent, {"loadKeyS70Dialog", 40, "%d", session::keySetNames(), false,
                                 "Length of Key is 12!", nullptr}) {}

} // namespace keys
