// With the English translation, the operator meets no Chinese text: not in the
// main window, its menus and panes, nor in any dialog a command opens, nor in
// any box or status text the dialogs' buttons bring up, with a card on the
// reader and without one.
#include "app/language.h"
#include "app/port_dialog.h"
#include "app_fixture.h"
#include "session/command_id.h"
#include "session/command_table.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextEdit>

namespace {

bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral(R"(\p{Han})"));
    return han.match(text).hasMatch();
}

// Fields that show card data as characters: never translated.
const QStringList kCardDataFields{QStringLiteral("asciiEdit")};

// Every text a widget and its children show or tell a screen reader.
QStringList visibleTexts(const QWidget& top) {
    QStringList texts{top.windowTitle()};
    QList<const QWidget*> widgets{&top};
    for (const QWidget* child : top.findChildren<QWidget*>())
        widgets << child;
    for (const QWidget* w : widgets) {
        texts << w->accessibleName() << w->toolTip() << w->statusTip();
        if (auto* label = qobject_cast<const QLabel*>(w)) texts << label->text();
        if (auto* button = qobject_cast<const QAbstractButton*>(w)) texts << button->text();
        if (auto* group = qobject_cast<const QGroupBox*>(w)) texts << group->title();
        if (auto* edit = qobject_cast<const QLineEdit*>(w);
            edit && !kCardDataFields.contains(w->objectName()))
            texts << edit->text() << edit->placeholderText();
        if (auto* edit = qobject_cast<const QTextEdit*>(w)) texts << edit->toPlainText();
        if (auto* edit = qobject_cast<const QPlainTextEdit*>(w)) texts << edit->toPlainText();
        if (auto* menu = qobject_cast<const QMenu*>(w)) texts << menu->title();
        if (auto* combo = qobject_cast<const QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* list = qobject_cast<const QListWidget*>(w))
            for (int i = 0; i < list->count(); ++i)
                texts << list->item(i)->text();
        if (auto* table = qobject_cast<const QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c)
                if (auto* header = table->horizontalHeaderItem(c)) texts << header->text();
            for (int r = 0; r < table->rowCount(); ++r)
                for (int c = 0; c < table->columnCount(); ++c)
                    if (auto* item = table->item(r, c)) texts << item->text();
        }
    }
    for (const QAction* action : top.findChildren<QAction*>())
        texts << action->text() << action->toolTip() << action->statusTip();
    return texts;
}

// Plays an operator who opens a dialog, reads it, presses each of its buttons
// in turn until one closes it, and reads it again; boxes get their first
// button and file choosers are cancelled. Dialogs opened from a dialog are
// read, not played.
class Walker : public ui::Prompter {
public:
    Walker() : previous_(ui::Prompter::install(this)) {}
    ~Walker() override { ui::Prompter::install(previous_); }
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    ui::Answer showMessage(QWidget*, const ui::Message& message) override {
        note(QStringLiteral("box"), {message.caption, message.text});
        return ui::answersFor(message.buttons).front();
    }
    std::optional<QString> chooseFile(QWidget*, const ui::FileRequest&) override { return std::nullopt; }
    int runModal(QDialog& dialog) override {
        ++dialogs_;
        read(dialog);
        if (depth_++ == 0 && play_) {
            bool closed = false;
            QObject::connect(&dialog, &QDialog::finished, &dialog, [&closed] { closed = true; });
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                if (closed) break;
                if (button->isEnabled()) button->click();
                QApplication::processEvents();
            }
            read(dialog);
        }
        --depth_;
        return QDialog::Rejected;
    }

    void read(const QWidget& widget) { note(widget.objectName(), visibleTexts(widget)); }
    void play(bool on) { play_ = on; }
    const QStringList& chinese() const { return chinese_; }
    int dialogs() const { return dialogs_; }

private:
    void note(const QString& where, const QStringList& texts) {
        for (const QString& text : texts)
            if (hasChinese(text)) chinese_ << where + QStringLiteral(": ") + text;
    }

    ui::Prompter* previous_;
    QStringList chinese_;
    int depth_ = 0;
    int dialogs_ = 0;
    bool play_ = true;
};

// English from before the main window is built, Chinese again afterwards.
struct English {
    English() { EXPECT_TRUE(app::useLanguage(QStringLiteral("en"))); }
    ~English() { app::useLanguage(QStringLiteral("zh")); }
};

class EnglishTest : private English, public AppTest {};

TEST_F(EnglishTest, TheMainWindowAndEveryDialogSpeakEnglish) {
    {
        Walker walker;
        walker.play(false); // read Initialize Port without opening anything
        ASSERT_TRUE(frame->runCommand(session::command::OpenPort));
        EXPECT_EQ(walker.dialogs(), 1);
        EXPECT_EQ(walker.chinese(), QStringList());
    }
    openUsb();

    // Every command but those that leave the program, start a browser or
    // close the reader, first with the emulated reader's cards, then with none.
    for (bool cards : {true, false}) {
        SCOPED_TRACE(cards ? "cards in the field" : "an empty field");
        if (!cards) vqemu::clearField();
        Walker walker;
        for (const session::CommandInfo& command : session::commandTable()) {
            if (command.id == session::command::OpenPort || command.id == session::command::ClosePort ||
                command.id == session::command::Exit || command.id == session::command::HelpTopics)
                continue;
            frame->runCommand(command.id);
            QApplication::processEvents();
        }
        walker.read(*frame);
        EXPECT_GE(walker.dialogs(), 17); // every dialog a command opens
        EXPECT_EQ(walker.chinese(), QStringList());
        ASSERT_TRUE(session().isOpen());
    }
}

TEST_F(EnglishTest, TheCommandsAndPanesAreInEnglish) {
    openUsb();
    ASSERT_TRUE(frame->runCommand(session::command::TestCardType));
    QStringList chinese;
    for (const QString& text : visibleTexts(*frame))
        if (hasChinese(text)) chinese << text;
    EXPECT_EQ(chinese, QStringList());
    EXPECT_EQ(session::menuText(*session::findCommand(session::command::ClearingTool)),
              QStringLiteral("Card Clearing Tool(&K)"));
}

TEST(Language, ChineseIsTheDefaultAndUnknownLanguagesAreRefused) {
    const session::CommandInfo& tool = *session::findCommand(session::command::ClearingTool);
    EXPECT_EQ(session::menuText(tool), QStringLiteral("清卡工具(&K)"));
    EXPECT_FALSE(app::useLanguage(QStringLiteral("fr")));
    EXPECT_EQ(session::menuText(tool), QStringLiteral("清卡工具(&K)"));
    ASSERT_TRUE(app::useLanguage(QStringLiteral("en")));
    EXPECT_EQ(session::menuText(tool), QStringLiteral("Card Clearing Tool(&K)"));
    EXPECT_FALSE(app::useLanguage(QStringLiteral("fr"))); // English stays
    EXPECT_EQ(session::menuText(tool), QStringLiteral("Card Clearing Tool(&K)"));
    ASSERT_TRUE(app::useLanguage(QStringLiteral("zh")));
    EXPECT_EQ(session::menuText(tool), QStringLiteral("清卡工具(&K)"));
}

} // namespace
