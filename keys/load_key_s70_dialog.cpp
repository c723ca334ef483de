#include "keys/load_key_s70_dialog.h"

namespace keys {

LoadKeyS70Dialog::LoadKeyS70Dialog(QWidget* parent)
    : LoadKeyDialogBase(
          parent, {"loadKeyS70Dialog",
                   40,
                   "%d",
                   {QStringLiteral("第一套密码"), QStringLiteral("第二套密码"), QStringLiteral("第三套密码")},
                   false,
                   "Length of Key is 12!",
                   nullptr}) {}

} // namespace keys
