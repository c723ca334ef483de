#include "cli/reader_options.h"

#include "readerapi/status.h"
#include "readerapi/tool_options.h"
#include "readerapi/trace.h"

namespace cli {

namespace {

QString baudRatesText() {
    return QString::fromStdString(readerapi::baudRatesText());
}

} // namespace

ReaderOptions::ReaderOptions()
    : portOption_(QStringLiteral("port"), QStringLiteral("USB (default) or COM1 to COM20."),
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
    portName_ = parser.value(portOption_);
    const auto port = readerapi::portNumber(portName_.toStdString());
    if (!port) return QStringLiteral("--port takes USB or COM1 to COM20");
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
    port_ = *port;
    baud_ = *baud;
    return std::nullopt;
}

readerapi::Reader ReaderOptions::open() const {
    if (!tracePath_.isEmpty())
        readerapi::startTrace(tracePath_.toStdString(), qEnvironmentVariable("VQRF32_TRACE_KEYS") == u"1");
    if (!busAddress_) return readerapi::Reader::open(port_, baud_);
    readerapi::Reader::setBusAddress(*busAddress_);
    return readerapi::Reader::open(port_, baud_, readerapi::Reader::Mode::Bus);
}

QString ReaderOptions::openFailure(const readerapi::Reader& reader) const {
    return QStringLiteral("cannot open the reader on %1: %2")
        .arg(portName_, QString::fromStdString(readerapi::openFailureText(reader.openResult())));
}

QString statusText(readerapi::Status status) {
    return QString::fromStdString(readerapi::statusText(status));
}

} // namespace cli
