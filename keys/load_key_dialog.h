// "Load Device Key" for every card type but the S70: 64 rows for FM11RF32,
// 16 for the others, a choice of three key sets, and F7, F8 and F9 filling
// the rows with the quick-select keys.
#pragma once

#include "keys/load_key_dialog_base.h"

namespace keys {

class LoadKeyDialog : public LoadKeyDialogBase {
    Q_OBJECT

public:
    explicit LoadKeyDialog(QWidget* parent = nullptr);
    ~LoadKeyDialog() override;

protected:
    // Sees the keys on their way to any control of the dialog, before the
    // control takes them; they are then handled as usual.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace keys
