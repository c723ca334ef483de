// Binds a dialog's members to its fields. takeIn() reads the fields into the
// members in the order they were bound and checks them; showMembers() writes
// the members back to the fields.
//
// takeIn() stops at the first field that fails: it shows the standard message
// in an application box, puts the focus on that field and returns false. A
// text that does not convert leaves its member as it was; a number that
// converts but is out of range stays stored; the fields after the failing one
// are not read. Callers decide whether to go on with the values held.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace ui {

class Form {
public:
    // "请键入一个整数。" when the text is not an integer.
    void bindInt(QLineEdit& edit, int& member);
    // As above, then the range message with min and max when out of range.
    void bindInt(QLineEdit& edit, int& member, int min, int max);
    // "“请填入一个正整数。”" when the text is not an unsigned integer.
    void bindUnsigned(QLineEdit& edit, unsigned& member);
    void bindUnsigned(QLineEdit& edit, unsigned& member, unsigned min, unsigned max);
    // "“请填入一个在0和255之间的整数。”" for anything but 0-255; the member keeps its value.
    void bindByte(QLineEdit& edit, std::uint8_t& member);
    void bindText(QLineEdit& edit, QString& member);
    // "“请填入不多于%1个的字符。”" when the text takes more than maxChars bytes
    // in GBK (a Chinese character takes two); the text stays stored.
    void bindText(QLineEdit& edit, QString& member, int maxChars);
    // 0 unchecked, 1 checked, 2 partly checked.
    void bindCheck(QCheckBox& box, int& member);
    // Index of the checked button of the group, -1 when none is.
    void bindRadio(std::vector<QRadioButton*> group, int& member);
    // Index of the selected entry, -1 for none. In a list with an edit field,
    // typed text that is not the selected entry counts as no selection.
    void bindComboIndex(QComboBox& combo, int& member);

    bool takeIn();
    void showMembers();

private:
    // Adds a check that runs once the last bound field has converted.
    void checkLast(std::function<bool()> check, QString message);

    struct Field {
        QWidget* widget;
        std::function<bool()> takeIn;
        std::function<void()> show;
    };

    std::vector<Field> fields_;
};

} // namespace ui
