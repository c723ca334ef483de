// A main window on a fresh emulated reader, with a scripted operator.
#pragma once

#include "app/main_frame.h"
#include "scripted_prompter.h"

#include "vqemu/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class AppTest : public ::testing::Test {
protected:
    AppTest();

    // Open Port with the dialog's defaults (USB, 115200) and OK.
    void openUsb();
    QString pane(int index) const;
    const session::ReaderSession& session() const { return frame->view().session(); }
    const readerapi::Reader& reader() const { return session().reader; }

    // The logged calls of one operation, and the names of every logged call.
    static std::vector<vqemu::CallRecord> calls(const std::string& operation);
    static std::vector<std::string> operations();
    // The same without the hexadecimal conversions, which talk to no reader.
    static std::vector<std::string> readerOperations();

    // The boxes the program shows: an application box under the program's
    // title, and a dialog's information box.
    static ui::Message application(const QString& text, ui::Buttons buttons = ui::Buttons::Ok);
    static ui::Message information(const QString& text);

    // Runs a command whose dialog the handler then plays the operator in.
    template <class D> void runDialog(int command, std::function<void(D&)> handler) {
        prompter.queueModal<D>(std::move(handler));
        vqemu::clearCallLog();
        ASSERT_TRUE(frame->runCommand(command));
        EXPECT_EQ(prompter.unused(), 0u);
    }

    ui::ScriptedPrompter prompter;
    std::unique_ptr<app::CMainFrame> frame;
};
