// The options a command-line tool opens its readers with: --port, --baud and
// --rs485, checked once and opened the same way by every tool. A tool that
// drives one reader takes one --port; one that drives several takes --port
// again and again, or a range of COM ports.
#pragma once

#include "readerapi/reader.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

// A port as the library numbers it, and its name as the tool says it.
struct Port {
    QString name;
    std::int16_t number = 0;
};

class ReaderOptions {
public:
    enum class Ports { One, Several };
    explicit ReaderOptions(Ports ports = Ports::One);

    void addTo(QCommandLineParser& parser) const;
    // Whether any of the options was given, for a command that opens no reader.
    bool anySet(const QCommandLineParser& parser) const;
    // Takes the values after parsing; the usage message when one is wrong.
    std::optional<QString> take(const QCommandLineParser& parser);

    // The ports in the order given, each once; one with Ports::One. After take().
    const std::vector<Port>& ports() const { return ports_; }
    // The --trace file, empty when not given. After take().
    const QString& tracePath() const { return tracePath_; }
    // The first port as the library numbers it.
    std::int16_t port() const { return ports_.front().number; }

    // With --trace, starts the trace of every exchange (a trace that cannot be
    // written is said on standard error, and the run goes on). Once, before
    // the readers open, so that their opening is in it.
    void startTrace() const;
    // With --trace, stops the trace; false when the file does not hold every
    // exchange (it could not be created, or written at some point). A run
    // that passed ends with 2 then, as when a report cannot be written.
    bool finishTrace() const;
    // Opens the reader on a port: plain, or on the bus at the address given.
    readerapi::Reader open(const Port& port) const;
    // The trace, then the first port's reader.
    readerapi::Reader open() const;
    // "cannot open the reader on COM3: the port cannot be opened (-2)".
    static QString openFailure(const Port& port, const readerapi::Reader& reader);
    QString openFailure(const readerapi::Reader& reader) const { return openFailure(ports_.front(), reader); }

private:
    Ports portsTaken_;
    QCommandLineOption portOption_;
    QCommandLineOption baudOption_;
    QCommandLineOption rs485Option_;
    QCommandLineOption traceOption_;
    QString tracePath_;
    mutable bool traceStarted_ = false;
    std::vector<Port> ports_;
    std::int32_t baud_ = 0;
    std::optional<std::uint8_t> busAddress_;
};

// What a status means, as the tools print it: "no card in the field (status 1)".
QString statusText(readerapi::Status status);

} // namespace cli
