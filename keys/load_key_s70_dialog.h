// "Load Device Key" for the S70: 40 rows, always the first key set, no shortcuts.
#pragma once

#include "keys/load_key_dialog_base.h"

namespace keys {

class LoadKeyS70Dialog : public LoadKeyDialogBase {
    Q_OBJECT

public:
    explicit LoadKeyS70Dialog(QWidget* parent = nullptr);
};

} // namespace keys
