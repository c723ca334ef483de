#include "cli/reader_options.h"

#include "readerapi/status.h"
#include "readerapi/tool_options.h"
#include "readerapi/trace.h"

#include <algorithm>

namespace cli {

namespace {

QString baudRatesText() {
    return QString::fromStdString(readerapi::baudRatesText());
}

} // namespace

ReaderOptions::ReaderOptions(Ports ports)
    : portsTaken_(ports),
      portOption_(QStringLiteral("port"),
                  ports == Ports::One
                      ? QStringLiteral("USB (default) or COM1 to COM20.")
                      : QStringLiteral("USB (default) or COM1 to COM20; again for each reader, or a range "
                                       "of readers: COM1-COM16."),
                  QStringLiteral("port"), QStringLiteral("USB")),
      baudOption_(QStringLiteral("baud"),
                  QStringLiteral("Baud rate: %1 (default 115200).").arg(baudRatesText()),
                  QStringLiteral("rate"), QStringLiteral("115200")),
      rs485Option_(QStringLiteral("rs485"),
                   QStringLiteral("Open in RS-485 mode, talking to the reader at this address."),
                   QStringLiteral("address")),
      traceOption_(QStringLiteral("trace"),
                   QStringLiteral("Write every exchange with the reader to this pcapng file, for Wireshark "
                                  "(keys masked; VQRF32_TRACE_KEYS=1 keeps them)."),
                   QStringLiteral("file")) {}

void ReaderOptions::addTo(QCommandLineParser& parser) const {
    parser.addOptions({portOption_, baudOption_, rs485Option_, traceOption_});
}

bool ReaderOptions::anySet(const QCommandLineParser& parser) const {
    return parser.isSet(portOption_) || parser.isSet(baudOption_) || parser.isSet(rs485Option_) ||
           parser.isSet(traceOption_);
}

std::optional<QString> ReaderOptions::take(const QCommandLineParser& parser) {
    const QStringList given = parser.values(portOption_);
    if (portsTaken_ == Ports::One && given.size() > 1) return QStringLiteral("--port is given once");
    const QString wrongPort =
        portsTaken_ == Ports::One
            ? QStringLiteral("--port takes USB or COM1 to COM20")
            : QStringLiteral("--port takes USB, COM1 to COM20, or a range such as COM1-COM16");
    std::vector<Port> ports;
    const auto add = [&](const QString& name) {
        const auto number = readerapi::portNumber(name.toStdString());
        if (!number) return false;
        ports.push_back({name, *number});
        return true;
    };
    for (const QString& name : given.isEmpty() ? QStringList{parser.value(portOption_)} : given) {
        if (portsTaken_ == Ports::Several && name.contains(u'-')) {
            const auto range = readerapi::portRange(name.toStdString());
            if (!range) return wrongPort;
            for (const std::string& each : *range)
                add(QString::fromStdString(each));
        } else if (!add(name)) {
            return wrongPort;
        }
    }
    // Two threads on one line would take each other's answers.
    for (auto p = ports.begin(); p != ports.end(); ++p)
        if (std::any_of(ports.begin(), p, [&](const Port& q) { return q.number == p->number; }))
            return QStringLiteral("--port names %1 twice").arg(p->name);
    const auto baud = readerapi::baudRate(parser.value(baudOption_).toStdString());
    if (!baud) return QStringLiteral("--baud takes %1").arg(baudRatesText());
    busAddress_.reset();
    if (parser.isSet(rs485Option_)) {
        bool ok = false;
        const int address = parser.value(rs485Option_).toInt(&ok);
        if (!ok || address < 0 || address > 254)
            return QStringLiteral("--rs485 takes a reader address from 0 to 254");
        busAddress_ = static_cast<std::uint8_t>(address);
    }
    tracePath_ = parser.value(traceOption_);
    if (parser.isSet(traceOption_) && tracePath_.isEmpty())
        return QStringLiteral("--trace takes a file name");
    ports_ = std::move(ports);
    baud_ = *baud;
    return std::nullopt;
}

void ReaderOptions::startTrace() const {
    if (!tracePath_.isEmpty())
        traceStarted_ = readerapi::startTrace(tracePath_.toStdString(),
                                              qEnvironmentVariable("VQRF32_TRACE_KEYS") == u"1");
}

bool ReaderOptions::finishTrace() const {
    if (tracePath_.isEmpty()) return true;
    const bool whole = readerapi::stopTrace();
    return traceStarted_ && whole;
}

readerapi::Reader ReaderOptions::open(const Port& port) const {
    if (!busAddress_) return readerapi::Reader::open(port.number, baud_);
    // The library keeps one address for the next open; every reader here is at the same one.
    readerapi::Reader::setBusAddress(*busAddress_);
    return readerapi::Reader::open(port.number, baud_, readerapi::Reader::Mode::Bus);
}

readerapi::Reader ReaderOptions::open() const {
    startTrace();
    return open(ports_.front());
}

QString ReaderOptions::openFailure(const Port& port, const readerapi::Reader& reader) {
    return QStringLiteral("cannot open the reader on %1: %2")
        .arg(port.name,
             QString::fromStdString(readerapi::openFailureText(reader.openResult(), reader.openFailure())));
}

QString statusText(readerapi::Status status) {
    return QString::fromStdString(readerapi::statusText(status));
}

} // namespace cli
