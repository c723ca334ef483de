// "Intensify Test": the operator builds a script of reader and card
// operations, saves and loads it as a command file, and runs it once or
// again and again, each step's outcome logged in the result list.
#pragma once

#include "engines/operation_script.h"
#include "engines/results_window.h"
#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/dialog_timer.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>
#include <vector>

namespace engines {

class IntensifyTestDialog : public ui::CDialog {
    Q_OBJECT

public:
    // Above this many result lines the list is emptied before the next pass.
    static constexpr int kResultLimit = 3001;

    explicit IntensifyTestDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session) { reader_ = &session.reader; }
    void giveBack(session::ReaderSession&) {}

    const OperationScript& script() const { return script_; }
    // The step that added each result line.
    const std::vector<int>& resultSteps() const { return resultSteps_; }
    bool running() const { return timer_.isActive(); }
    // One tick of the 300 ms timer: a pass over the script.
    void tick();
    // The steps passed and failed, pass by pass, and their chart window.
    const ResultsChart& chart() const { return chart_; }
    // The computer's clock; tests put theirs.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    QListWidget operationList{this};
    QListWidget scriptList{this};
    QLineEdit descriptionEdit{this};
    QPushButton addButton{tr("Add(&A)"), this};
    QPushButton deleteButton{tr("Delete(&D)"), this};
    QPushButton modifyButton{tr("Modify(&M)"), this};
    QPushButton loadButton{tr("Load...(&L)"), this};
    QPushButton saveButton{tr("Save...(&S)"), this};
    QListWidget resultList{this};
    QCheckBox continuousBox{tr("Continuum Operation"), this};
    QCheckBox haltBox{tr("HALT Mode"), this};
    QCheckBox ceaselessBox{tr("ERROR Ceaseless"), this};
    QPushButton testButton{tr("Test(&T)"), this};
    QPushButton stopButton{tr("Stop(&P)"), this};
    QPushButton exitButton{tr("Exit(&E)"), this};
    QPushButton chartButton{tr("&Chart..."), this};

private:
    void layOut();
    // The editor.
    void add();
    void remove();
    void modify();
    void load();
    void save();
    void describe();
    // The operation chosen in the list, its parameters asked; nothing when none is chosen.
    std::optional<ScriptOperation> askOperation();
    void showScript();
    // The runner.
    void test();
    void stop();
    // A pass has ended: the test ends with it unless it runs continuously.
    void endTest(bool continuous);
    void addResult(const std::string& line, int step);
    void clearResults();
    void askClearResults();
    void showStepOfResult();

    const readerapi::Reader* reader_ = nullptr;
    OperationScript script_;
    std::vector<int> resultSteps_;
    bool busy_ = false;
    ui::DialogTimer timer_;
    ResultsChart chart_;
};

} // namespace engines
