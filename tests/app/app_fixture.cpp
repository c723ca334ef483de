/*
 * Gives each test a main frame built on a freshly reset emulator with call logging switched on.
 * The helpers filter the emulator's call log by operation, read a status pane's text, and build
 * the message boxes that tests compare with what the prompter recorded.
 */
#include "app_fixture.h"

#include "app/port_dialog.h"
#include "app/status_panes.h"
#include "session/command_id.h"

AppTest::AppTest() {
    // The reset comes before the frame is built, so the new frame starts against the emulator's
    // fresh state.
    vqemu::reset();
    vqemu::setCallLogging(true); // the library keeps no call log unless asked
    frame = std::make_unique<app::CMainFrame>();
}

void AppTest::openUsb() {
    // The handler must be queued before the command runs, because the command shows the dialog
    // modally and the prompter answers from its queue.
    prompter.queueModal<app::PortDialog>([](app::PortDialog& d) { d.okButton.click(); });
    ASSERT_TRUE(frame->runCommand(session::command::OpenPort));
    ASSERT_TRUE(session().isOpen());
}

QString AppTest::pane(int index) const {
    return frame->panes().paneText(index);
}

std::vector<vqemu::CallRecord> AppTest::calls(const std::string& operation) {
    std::vector<vqemu::CallRecord> found;
    for (const auto& call : vqemu::callLog()) {
        if (call.operation == operation) found.push_back(call);
    }
    return found;
}

std::vector<std::string> AppTest::operations() {
    std::vector<std::string> names;
    for (const auto& call : vqemu::callLog())
        names.push_back(call.operation);
    return names;
}

std::vector<std::string> AppTest::readerOperations() {
    std::vector<std::string> names;
    // Keeps log order. For example, a log of a_hex then vq_request yields just vq_request.
    for (const auto& name : operations())
        if (name != "a_hex" && name != "hex_a") names.push_back(name);
    return names;
}

ui::Message AppTest::application(const QString& text, ui::Buttons buttons) {
    return {ui::BoxKind::Application, "Q5 RF Reader DEMO", ui::Icon::Exclamation, text, buttons};
}

ui::Message AppTest::information(const QString& text) {
    return {ui::BoxKind::Window, "Information", ui::Icon::Information, text, ui::Buttons::Ok};
}
