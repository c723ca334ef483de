#include "device/device_panel_dialog.h"

#include "session/reader_clock.h"
#include "session/reader_text.h"
#include "ui/accessibility.h"
#include "ui/integer_text.h"
#include "ui/message_boxes.h"
#include "ui/toggle_actions.h"
#include "ui/typing_limit.h"

#include <QGridLayout>
#include <QHBoxLayout>

#include <algorithm>

namespace device {

namespace {

constexpr int kBeepChars = 3;
constexpr int kDisplayChars = 16;
constexpr unsigned kMaxBrightness = 15;
constexpr std::uint8_t kInvalidBrightness = 16;
constexpr std::uint8_t kFallbackBrightness = 9;
constexpr int kTickMs = 1000;

} // namespace

DevicePanelDialog::DevicePanelDialog(QWidget* parent) : CDialog(parent), timer_(*this, [this] { tick(); }) {
    setWindowTitle(tr("设备操作"));
    setObjectName(QStringLiteral("devicePanelDialog"));
    for (auto [edit, label, name] : {std::tuple{&beepEdit, &beepLabel, "beepEdit"},
                                     std::tuple{&displayEdit, &displayLabel, "displayEdit"},
                                     std::tuple{&timeEdit, &timeLabel, "timeEdit"},
                                     std::tuple{&brightnessEdit, &brightnessLabel, "brightnessEdit"}}) {
        edit->setObjectName(QString::fromLatin1(name));
        label->setBuddy(edit);
    }
    beepEdit.setMaxLength(kBeepChars);
    ui::limitTyping(displayEdit, kDisplayChars);
    timeEdit.setReadOnly(true);
    for (auto [widget, name] : {std::pair<QWidget*, const char*>{&beepButton, "beepButton"},
                                {&displayButton, "displayButton"},
                                {&timeButton, "timeButton"},
                                {&brightnessButton, "brightnessButton"},
                                {&formatGroup, "formatGroup"},
                                {&timeRadio, "timeRadio"},
                                {&dateRadio, "dateRadio"},
                                {&controlGroup, "controlGroup"},
                                {&hostRadio, "hostRadio"},
                                {&readerRadio, "readerRadio"},
                                {&exitButton, "exitButton"},
                                {&note, "note"}})
        widget->setObjectName(QString::fromLatin1(name));
    beepButton.setDefault(true);
    layOut();

    form().bindText(beepEdit, beepTime_, kBeepChars);
    form().bindText(displayEdit, displayText_, kDisplayChars);
    form().bindUnsigned(brightnessEdit, brightness_, 0, kMaxBrightness);

    connect(&beepButton, &QPushButton::clicked, this, &DevicePanelDialog::beep);
    connect(&displayButton, &QPushButton::clicked, this, &DevicePanelDialog::display);
    connect(&timeButton, &QPushButton::clicked, this, &DevicePanelDialog::setClock);
    connect(&brightnessButton, &QPushButton::clicked, this, &DevicePanelDialog::setBrightness);
    ui::onChosen(timeRadio, [this] { setFormat(1); });
    ui::onChosen(dateRadio, [this] { setFormat(0); });
    ui::onChosen(hostRadio, [this] { setControl(0); });
    ui::onChosen(readerRadio, [this] { setControl(1); });
    connect(&exitButton, &QPushButton::clicked, this, [this] {
        timer_.kill();
        reject();
    });
    ui::nameControls(*this);
}

void DevicePanelDialog::layOut() {
    auto* grid = new QGridLayout(this);
    const std::tuple<QLabel*, QLineEdit*, QPushButton*> rows[] = {
        {&beepLabel, &beepEdit, &beepButton},
        {&displayLabel, &displayEdit, &displayButton},
        {&timeLabel, &timeEdit, &timeButton},
        {&brightnessLabel, &brightnessEdit, &brightnessButton},
    };
    int row = 0;
    for (const auto& [label, edit, button] : rows) {
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(button, row++, 2);
    }
    auto* format = new QHBoxLayout(&formatGroup);
    format->addWidget(&timeRadio);
    format->addWidget(&dateRadio);
    auto* control = new QHBoxLayout(&controlGroup);
    control->addWidget(&hostRadio);
    control->addWidget(&readerRadio);
    grid->addWidget(&formatGroup, row, 0);
    grid->addWidget(&controlGroup, row++, 1);
    grid->addWidget(&exitButton, row - 1, 2);
    grid->addWidget(&note, row, 0, 1, 3);
    timeEdit.setMinimumWidth(
        timeEdit.fontMetrics().horizontalAdvance(QStringLiteral("2007.03.15 14:30:45  ")));
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

void DevicePanelDialog::initDialog() {
    CDialog::initDialog();
    // A settings read that fails leaves zeros: host control, date, brightness 0.
    const std::vector<std::uint8_t> stored = reader_->settings(0, 3).valueOr(std::vector<std::uint8_t>(3, 0));
    ui::setCheckedQuietly(stored[0] != 0 ? readerRadio : hostRadio, true);
    ui::setCheckedQuietly(stored[1] != 0 ? timeRadio : dateRadio, true);
    brightness_ = stored[2];
    if (stored[2] >= kInvalidBrightness) {
        brightness_ = kFallbackBrightness;
        reader_->brightness(kFallbackBrightness);
    }
    timer_.start(kTickMs);
    tick();
    showMembers();
}

void DevicePanelDialog::tick() {
    timeEdit.setText(session::panelTimeText(now()));
}

bool DevicePanelDialog::succeeded(std::int16_t status, const char* failure) {
    if (status == 0) return true;
    ui::informationBox(this, tr(failure), tr("信息提示"));
    return false;
}

void DevicePanelDialog::beep() {
    takeIn();
    // A negative time would reach the reader as a beep of minutes: it counts as 0.
    const int duration = std::clamp(ui::leadingInt(beepTime_.left(kBeepChars)), 0, 999);
    succeeded(reader_->beep(static_cast<std::uint16_t>(duration)), QT_TR_NOOP("蜂鸣失败!"));
    showMembers();
}

void DevicePanelDialog::display() {
    takeIn();
    const session::ReaderText text = session::readerText(displayText_);
    if (text.refusal) {
        // Nothing reaches the reader, and the display stays whose it was.
        ui::informationBox(this, *text.refusal, tr("信息提示"));
        showMembers();
        return;
    }
    succeeded(reader_->displayText(text.bytes), QT_TR_NOOP("显示失败!"));
    // The host drives the display from now on, whatever the reader said.
    ui::setCheckedQuietly(hostRadio, true);
    showMembers();
}

void DevicePanelDialog::setClock() {
    succeeded(reader_->setTime(session::readerClockText(now()).toStdString()), QT_TR_NOOP("设置时间失败!"));
    ui::setCheckedQuietly(readerRadio, true);
}

void DevicePanelDialog::setBrightness() {
    takeIn();
    succeeded(reader_->brightness(static_cast<std::uint8_t>(brightness_)), QT_TR_NOOP("设置亮度失败!"));
    showMembers();
}

void DevicePanelDialog::setFormat(std::uint8_t mode) {
    takeIn();
    succeeded(reader_->displayMode(mode), QT_TR_NOOP("设置显示格式失败!"));
    showMembers();
}

void DevicePanelDialog::setControl(std::uint8_t mode) {
    takeIn();
    succeeded(reader_->controlMode(mode), QT_TR_NOOP("设置显示控制失败!"));
    showMembers();
}

} // namespace device
