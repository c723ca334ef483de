// "Card Read and Write": reads one block of the card as text and as
// hexadecimal digits, and writes one block from either field. It relies on
// the sector authenticated last, whose blocks it proposes.
#pragma once

#include "session/reader_session.h"
#include "ui/cdialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace mifare {

class BlockReadWriteDialog : public ui::CDialog {
    Q_OBJECT

public:
    explicit BlockReadWriteDialog(QWidget* parent = nullptr);

    void takeFrom(const session::ReaderSession& session);
    void giveBack(session::ReaderSession&) {}
    void initDialog() override;

    QLabel blockLabel{tr("BlockNo.:"), this};
    QLineEdit blockEdit{this};
    QLabel rangeNote{this};
    QLabel asciiLabel{tr("ASCII:"), this};
    QLineEdit asciiEdit{this};
    QLabel hexLabel{tr("HEX:"), this};
    QLineEdit hexEdit{this};
    QLabel accessLabel{tr("Access conditions:"), this};
    QLineEdit accessLine{this}; // what a trailer just read means
    QPushButton readButton{tr("Read(&R)"), this};
    QPushButton writeHexButton{tr("Write By HEX(&H)"), this};
    QPushButton writeAsciiButton{tr("Write By &ASCII"), this};
    QPushButton exitButton{tr("Exit(&E)"), this};

private:
    void read();
    void writeHex();
    void writeAscii();
    // The block to write, after the access-bit check and the trailer question;
    // nothing when the write is not to go on. malformed: the data, written to a
    // trailer, would hold access bits that do not match their inverted copy.
    std::optional<int> blockToWrite(const std::function<bool()>& malformed);
    bool lengthRefused(bool wrong);
    void report(std::int16_t status);
    void showAccessConditions(int block, const readerapi::Block& data);

    const readerapi::Reader* reader_ = nullptr;
    common::CardType cardType_ = common::CardType::MifareOne;
    int sector_ = 0;
};

} // namespace mifare
