#include "engines/intensify_test_dialog.h"

#include "engines/command_file.h"
#include "engines/param_dialogs.h"
#include "engines/step_runner.h"
#include "session/reader_clock.h"
#include "ui/accessibility.h"
#include "ui/file_chooser.h"
#include "ui/list_selection.h"
#include "ui/message_boxes.h"
#include "ui/modal.h"
#include "ui/pump.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace engines {

namespace {

constexpr int kTickMs = 300;

ui::FileRequest commandFileRequest(ui::FileRequest::Mode mode) {
    return {mode, QStringLiteral("*.cmd"), QStringLiteral("cmd")};
}

ResultsTexts chartTexts() {
    return {IntensifyTestDialog::tr("Intensify Test: results"),
            IntensifyTestDialog::tr("%1 steps passed, %2 failed in %3"),
            IntensifyTestDialog::tr("Steps passed"),
            IntensifyTestDialog::tr("Steps failed"),
            IntensifyTestDialog::tr("Steps"),
            IntensifyTestDialog::tr("Steps passed and failed per minute"),
            IntensifyTestDialog::tr("Time per pass"),
            "passed",
            "failed"};
}

} // namespace

IntensifyTestDialog::IntensifyTestDialog(QWidget* parent)
    : CDialog(parent), timer_(*this, [this] { tick(); }), chart_(*this, chartTexts()) {
    setWindowTitle(tr("Intensify Test"));
    setObjectName(QStringLiteral("intensifyTestDialog"));
    for (const char* name : kOperationNames)
        operationList.addItem(QString::fromLatin1(name));
    for (auto [widget, name, accessible] :
         {std::tuple<QWidget*, const char*, const char*>{&operationList, "operationList", "Operations"},
          {&scriptList, "scriptList", "Script"},
          {&descriptionEdit, "descriptionEdit", "Description"},
          {&resultList, "resultList", "Results"},
          {&addButton, "addButton", ""},
          {&deleteButton, "deleteButton", ""},
          {&modifyButton, "modifyButton", ""},
          {&loadButton, "loadButton", ""},
          {&saveButton, "saveButton", ""},
          {&continuousBox, "continuousBox", ""},
          {&haltBox, "haltBox", ""},
          {&ceaselessBox, "ceaselessBox", ""},
          {&testButton, "testButton", ""},
          {&stopButton, "stopButton", ""},
          {&exitButton, "exitButton", ""},
          {&chartButton, "chartButton", ""}}) {
        widget->setObjectName(QString::fromLatin1(name));
        if (*accessible) widget->setAccessibleName(QString::fromLatin1(accessible));
    }
    // Shown, not edited; still reachable so that a screen reader can read it.
    descriptionEdit.setReadOnly(true);
    testButton.setDefault(true);
    layOut();

    connect(&addButton, &QPushButton::clicked, this, &IntensifyTestDialog::add);
    // A double click acts on the line clicked.
    connect(&operationList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        operationList.setCurrentItem(item);
        add();
    });
    connect(&deleteButton, &QPushButton::clicked, this, &IntensifyTestDialog::remove);
    connect(&scriptList, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        scriptList.setCurrentItem(item);
        remove();
    });
    connect(&modifyButton, &QPushButton::clicked, this, &IntensifyTestDialog::modify);
    connect(&loadButton, &QPushButton::clicked, this, &IntensifyTestDialog::load);
    connect(&saveButton, &QPushButton::clicked, this, &IntensifyTestDialog::save);
    // Selection, not the current line: a screen reader selects without moving it.
    connect(&scriptList, &QListWidget::itemSelectionChanged, this, &IntensifyTestDialog::describe);
    connect(&testButton, &QPushButton::clicked, this, &IntensifyTestDialog::test);
    connect(&stopButton, &QPushButton::clicked, this, &IntensifyTestDialog::stop);
    connect(&exitButton, &QPushButton::clicked, this, &IntensifyTestDialog::accept);
    connect(&chartButton, &QPushButton::clicked, this, [this] { chart_.show(); });
    connect(&resultList, &QListWidget::itemDoubleClicked, this, &IntensifyTestDialog::askClearResults);
    connect(&resultList, &QListWidget::itemSelectionChanged, this, &IntensifyTestDialog::showStepOfResult);
    ui::nameControls(*this);
}

void IntensifyTestDialog::layOut() {
    auto* grid = new QGridLayout(this);
    const int wide = fontMetrics().horizontalAdvance(QStringLiteral("vq_read_hex OK!") + QString(34, u'D'));
    operationList.setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("2.Authentication")) + 32);
    scriptList.setFixedWidth(operationList.width());
    resultList.setMinimumWidth(wide);
    grid->addWidget(&operationList, 0, 0);
    grid->addWidget(&scriptList, 0, 1);
    grid->addWidget(&resultList, 0, 2);
    auto* editor = new QVBoxLayout;
    for (QPushButton* button : {&addButton, &deleteButton, &modifyButton, &loadButton, &saveButton})
        editor->addWidget(button);
    editor->addStretch();
    grid->addLayout(editor, 0, 3);
    grid->addWidget(&descriptionEdit, 1, 0, 1, 2);
    auto* runner = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{&continuousBox, &haltBox, &ceaselessBox})
        runner->addWidget(w);
    runner->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{&testButton, &stopButton, &exitButton, &chartButton})
        runner->addWidget(w);
    grid->addLayout(runner, 1, 2, 1, 2);
    resultList.setMinimumHeight(fontMetrics().height() * 20);
}

// ---- The editor ----

std::optional<ScriptOperation> IntensifyTestDialog::askOperation() {
    const int row = ui::selectedRow(operationList);
    if (row < 0) {
        ui::informationBox(this, tr("Please select the operation that you want to Add!"));
        return std::nullopt;
    }
    // The parameters the dialog holds when it closes, OK or Esc.
    switch (row) {
    case 0:
    case 2: {
        KeyParamDialog d(this, row == 0 ? KeyParamDialog::Load : KeyParamDialog::Authenticate);
        ui::execModal(d);
        const auto sector = static_cast<std::uint8_t>(d.sector);
        return row == 0 ? ScriptOperation::loadKey(d.keyMode, sector, d.key.toStdString())
                        : ScriptOperation::authentication(d.keyMode, sector);
    }
    case 3:
    case 4: {
        BlockParamDialog d(this, row == 3 ? BlockParamDialog::Read : BlockParamDialog::Write);
        ui::execModal(d);
        const auto block = static_cast<std::uint8_t>(d.block);
        return row == 3 ? ScriptOperation::read(block) : ScriptOperation::write(block, d.data.toStdString());
    }
    case 5: {
        ModifyKeyParamDialog d(this);
        ui::execModal(d);
        return ScriptOperation::modifyKey(static_cast<std::uint8_t>(d.sector), d.trailer().toStdString());
    }
    default:
        return ScriptOperation::plain(static_cast<OperationKind>(row));
    }
}

void IntensifyTestDialog::add() {
    if (script_.full()) {
        ui::informationBox(
            this, QStringLiteral("A script holds at most %1 operations!").arg(OperationScript::kCapacity));
        return;
    }
    if (const auto op = askOperation()) {
        script_.append(*op);
        scriptList.addItem(QString::fromStdString(operationName(op->kind)));
    }
}

void IntensifyTestDialog::remove() {
    const int row = ui::selectedRow(scriptList);
    if (row < 0) {
        ui::informationBox(this, tr("Please select the operation that you want to Delete!"));
        return;
    }
    script_.remove(static_cast<std::size_t>(row));
    delete scriptList.takeItem(row);
    // Nothing is chosen after a Delete: a second press removes nothing the
    // operator did not choose, and asks for a choice instead.
    scriptList.setCurrentRow(-1);
    scriptList.clearSelection();
    descriptionEdit.clear();
}

void IntensifyTestDialog::modify() {
    const int operation = ui::selectedRow(operationList);
    if (operation < 0) {
        ui::informationBox(this, tr("Please select the operation that you want to Add!"));
        return;
    }
    const int row = ui::selectedRow(scriptList);
    if (row < 0) {
        ui::informationBox(this, tr("Please select the operation that you want to Update!"));
        return;
    }
    if (const auto op = askOperation()) {
        script_.replace(static_cast<std::size_t>(row), *op);
        scriptList.item(row)->setText(QString::fromStdString(operationName(op->kind)));
        describe();
    }
}

void IntensifyTestDialog::describe() {
    const int row = ui::selectedRow(scriptList);
    if (row < 0 || static_cast<std::size_t>(row) >= script_.size()) return;
    descriptionEdit.setText(QString::fromStdString(script_.at(static_cast<std::size_t>(row)).description()));
}

void IntensifyTestDialog::showScript() {
    scriptList.clear();
    for (std::size_t i = 0; i < script_.size(); ++i)
        scriptList.addItem(QString::fromStdString(operationName(script_.at(i).kind)));
    descriptionEdit.clear();
}

void IntensifyTestDialog::load() {
    const auto path = ui::chooseFile(this, commandFileRequest(ui::FileRequest::Mode::Open));
    if (!path) return;
    // The script in hand stays until a new one has been read whole.
    const CommandFileRead read = readCommandFile(*path);
    switch (read.outcome) {
    case CommandFileRead::Outcome::CannotOpen:
        return;
    case CommandFileRead::Outcome::BadLength:
        ui::appMessageBox(tr("File format Error!"));
        return;
    case CommandFileRead::Outcome::TooMany:
        ui::appMessageBox(
            tr("The command file holds more than %1 operations!").arg(OperationScript::kCapacity));
        return;
    case CommandFileRead::Outcome::Read:
        script_ = read.script;
        showScript();
        return;
    }
}

void IntensifyTestDialog::save() {
    const auto path = ui::chooseFile(this, commandFileRequest(ui::FileRequest::Mode::Save));
    if (path) writeCommandFile(*path, script_); // a file that cannot be written is passed over
}

// ---- The runner ----

void IntensifyTestDialog::test() {
    busy_ = false;
    timer_.start(kTickMs);
    testButton.setEnabled(false);
    clearResults();
    chart_.start(now());
}

void IntensifyTestDialog::stop() {
    timer_.kill();
    testButton.setEnabled(true);
}

void IntensifyTestDialog::endTest(bool continuous) {
    if (!continuous) stop();
}

void IntensifyTestDialog::clearResults() {
    resultList.clear();
    resultSteps_.clear();
}

void IntensifyTestDialog::addResult(const std::string& line, int step) {
    resultList.addItem(QString::fromStdString(line));
    resultSteps_.push_back(step);
}

void IntensifyTestDialog::tick() {
    // The options as the pass begins; changed meanwhile, they count from the next pass.
    const QDateTime began = now();
    const StepOptions options{haltBox.isChecked(), session::readerClockText(began).toStdString()};
    const bool ceaseless = ceaselessBox.isChecked();
    const bool continuous = continuousBox.isChecked();
    if (busy_) return;
    busy_ = true;
    if (resultList.count() > kResultLimit) clearResults();
    int passed = 0;
    int failed = 0;
    const PassResult pass = runPass(*reader_, script_, options, ceaseless,
                                    [&, this](std::size_t step, const StepOutcome& outcome) {
                                        ++(outcome.failed ? failed : passed);
                                        for (const std::string& line : outcome.lines)
                                            addResult(line, static_cast<int>(step));
                                        if (outcome.failed && !ceaseless) return;
                                        {
                                            // Scrolled into view by the program: not the operator choosing a
                                            // line.
                                            const QSignalBlocker quiet(resultList);
                                            resultList.setCurrentRow(resultList.count() - 1);
                                        }
                                        // Stop, Exit, options and edits of the script are taken between
                                        // steps.
                                        ui::pumpOneMessage();
                                    });
    busy_ = false;
    chart_.add(began, now(), passed, failed);
    endTest(continuous);
    if (pass.stoppedAtFindCard) testButton.setEnabled(true);
}

void IntensifyTestDialog::askClearResults() {
    const auto answer = ui::windowMessageBox(this, tr("Sure to clear the ListBox of the result?"),
                                             tr("Warning"), ui::Buttons::OkCancel, ui::Icon::Exclamation);
    if (answer == ui::Answer::Ok) clearResults();
}

void IntensifyTestDialog::showStepOfResult() {
    const int line = ui::selectedRow(resultList);
    if (line < 0 || static_cast<std::size_t>(line) >= resultSteps_.size()) return;
    const int step = resultSteps_[static_cast<std::size_t>(line)];
    if (step < scriptList.count()) {
        const QSignalBlocker quiet(scriptList); // the description stays as it was
        scriptList.setCurrentRow(step);
    }
}

} // namespace engines
