// The options a command-line tool opens its reader with: --port, --baud and
// --rs485, checked once and opened the same way by every tool.
#pragma once

#include "readerapi/reader.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <optional>

namespace cli {

class ReaderOptions {
public:
    ReaderOptions();

    void addTo(QCommandLineParser& parser) const;
    // Whether any of the three was given, for a command that opens no reader.
    bool anySet(const QCommandLineParser& parser) const;
    // Takes the values after parsing; the usage message when one is wrong.
    std::optional<QString> take(const QCommandLineParser& parser);

    // The port as the library numbers it, and as it was given.
    std::int16_t port() const { return port_; }
    const QString& portName() const { return portName_; }

    // Opens the reader as taken: plain, or on the bus at the address given;
    // with --trace, the trace starts first, so that the opening is in it (a
    // trace that cannot be written is said on standard error, and the run
    // goes on).
    readerapi::Reader open() const;
    // "cannot open the reader on COM3: the port cannot be opened (-2)".
    QString openFailure(const readerapi::Reader& reader) const;

private:
    QCommandLineOption portOption_;
    QCommandLineOption baudOption_;
    QCommandLineOption rs485Option_;
    QCommandLineOption traceOption_;
    QString tracePath_;
    QString portName_;
    std::int16_t port_ = 0;
    std::int32_t baud_ = 0;
    std::optional<std::uint8_t> busAddress_;
};

// What a status means, as the tools print it: "no card in the field (status 1)".
QString statusText(readerapi::Status status);

} // namespace cli
