// "Initialize Port": opens the reader on USB or a serial port and proves that
// it answers by making it beep. In RS-485 mode it can also try every baud rate.
#pragma once

#include "readerapi/reader.h"
#include "session/reader_session.h"
#include "ui/cdialog.h"
#include "ui/form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

namespace app {

class PortDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit PortDialog(QWidget* parent = nullptr);

    void initDialog() override;

    // Whether the form offers RS-485 mode (its check box, then the address
    // and baud detection): only when the program was started with --rs485.
    static void offerRs485(bool offered);

    // The last port and baud selection come in; on OK the open reader, the
    // port and the baud index go back.
    void takeFrom(const session::ReaderSession& session);
    void giveBack(session::ReaderSession& session);

    // The result of the last open attempt: greater than 0 while the dialog
    // holds an open reader.
    std::int32_t handle() const { return reader_.openResult(); }
    // On entry the session's port list entry; after an attempt 101 for USB,
    // otherwise the COM number.
    int portSelection = 0;
    int baudIndex = 0;
    int rs485Flag = 0;
    int deviceAddress = 255;

    QLabel portLabel{tr("Select Port:"), this};
    QComboBox portCombo{this};
    QLabel baudLabel{tr("Select Baud Rate:"), this};
    QComboBox baudCombo{this};
    QCheckBox rs485Box{tr("485方式通讯"), this};
    QLabel addressLabel{tr("设备地址:"), this};
    QLineEdit addressEdit{this};
    QPushButton okButton{tr("OK(&O)"), this};
    QPushButton detectButton{tr("测试波特率(&T)"), this};
    QPushButton cancelButton{tr("Cancel(&C)"), this};

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void openPort();
    void detectBaudRate();
    void showRs485Controls();
    // Takes the form in; false when the address it holds is not one a reader can have.
    bool readForm();
    // Sets the port selection from the list and returns the library's port number.
    std::int16_t takePort();

    // The two lists, read apart from the form: only the check box and the
    // address are taken in at the start of each action.
    ui::Form lists_;
    readerapi::Reader reader_;
    int portEntry_ = 0;
    int baudEntry_ = 0;
};

} // namespace app
