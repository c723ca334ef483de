// The Intensify Test dialog opened from the main window on the emulated reader.
#pragma once

#include "app_fixture.h"
#include "engines/intensify_test_dialog.h"
#include "engines/param_dialogs.h"
#include "session/command_id.h"
#include "ui/accessibility.h"

#include "vqrf32.h"

class IntensifyTest : public AppTest {
protected:
    void SetUp() override { openUsb(); }

    void intensify(std::function<void(engines::IntensifyTestDialog&)> handler) {
        runDialog<engines::IntensifyTestDialog>(session::command::IntensifyTest,
                                                [handler](engines::IntensifyTestDialog& d) {
                                                    handler(d);
                                                    d.exitButton.click();
                                                });
    }

    static QStringList results(const engines::IntensifyTestDialog& d) {
        QStringList lines;
        for (int i = 0; i < d.resultList.count(); ++i)
            lines << d.resultList.item(i)->text();
        return lines;
    }
    static QStringList scriptNames(const engines::IntensifyTestDialog& d) {
        QStringList names;
        for (int i = 0; i < d.scriptList.count(); ++i)
            names << d.scriptList.item(i)->text();
        return names;
    }
    // Chooses an operation in the list and adds it; a parameter dialog it
    // opens is played by the prompter's script.
    static void addOperation(engines::IntensifyTestDialog& d, int kind) {
        d.operationList.setCurrentRow(kind);
        d.addButton.click();
    }
};
