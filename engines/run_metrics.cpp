#include "engines/run_metrics.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace engines {

namespace {

std::string number(double value) {
    std::array<char, 32> text{};
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
    return {text.data(), end};
}

// A label value as the format quotes it; the reader's version is its own
// bytes, so anything but printable ASCII becomes "?", which keeps it UTF-8.
std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (const char c : value) {
        if (c == '\\' || c == '"') text += '\\';
        text += std::isprint(static_cast<unsigned char>(c)) != 0 ? c : '?';
    }
    return text + '"';
}

void header(std::string& text, const char* name, const char* type, const char* help) {
    text += std::string("# HELP ") + name + ' ' + help + '\n';
    text += std::string("# TYPE ") + name + ' ' + type + '\n';
}

} // namespace

std::string operationLabel(std::uint8_t kind) {
    if (kind >= kOperationNames.size()) return "unknown";
    const std::string_view name = kOperationNames[kind];
    std::string label;
    for (const char c : name.substr(name.find('.') + 1))
        label += c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return label;
}

RunMetrics::RunMetrics(const std::vector<std::string>& ports, const OperationScript& script) {
    for (const std::string& port : ports) {
        Reader& reader = readers_.emplace_back();
        reader.port = port;
        for (std::size_t i = 0; i < script.size(); ++i)
            operation(reader, script.at(i).kind);
    }
}

RunMetrics::Operation& RunMetrics::operation(Reader& reader, std::uint8_t kind) {
    // Found by kind on every step; the label is made once, with its series.
    const auto slot = static_cast<std::uint8_t>(std::min<std::size_t>(kind, kOperationNames.size()));
    const auto found = std::ranges::find(reader.operations, slot, &Operation::slot);
    if (found != reader.operations.end()) return *found;
    return reader.operations.emplace_back(Operation{slot, operationLabel(kind)});
}

void RunMetrics::setUp(std::size_t reader, bool up) {
    const std::lock_guard lock(mutex_);
    readers_.at(reader).up = up;
}

void RunMetrics::setVersion(std::size_t reader, const std::string& version) {
    const std::lock_guard lock(mutex_);
    readers_.at(reader).version = version;
}

void RunMetrics::addStep(std::size_t reader, std::uint8_t kind, bool failed, double seconds) {
    const std::lock_guard lock(mutex_);
    Operation& op = operation(readers_.at(reader), kind);
    const auto bucket = std::ranges::lower_bound(kBuckets, seconds) - kBuckets.begin();
    if (bucket < static_cast<std::ptrdiff_t>(kBuckets.size())) ++op.buckets[static_cast<std::size_t>(bucket)];
    ++op.count;
    op.seconds += seconds;
    if (failed) ++op.failures;
}

void RunMetrics::addPass(std::size_t reader, bool passed) {
    const std::lock_guard lock(mutex_);
    ++(passed ? readers_.at(reader).passed : readers_.at(reader).failed);
}

std::string RunMetrics::text() const {
    const std::lock_guard lock(mutex_);
    std::string text;
    const auto port = [](const Reader& r) { return "port=" + quoted(r.port); };
    const auto both = [&](const Reader& r, const Operation& op) {
        return port(r) + ",operation=" + quoted(op.label);
    };

    header(text, "taplab_reader_up", "gauge",
           "Whether the reader answers: 0 when it could not be opened or has stopped answering.");
    for (const Reader& r : readers_)
        text += "taplab_reader_up{" + port(r) + "} " + (r.up ? "1" : "0") + '\n';

    header(text, "taplab_reader_info", "gauge", "The version each reader gives, once it is open.");
    for (const Reader& r : readers_)
        if (!r.version.empty())
            text += "taplab_reader_info{" + port(r) + ",version=" + quoted(r.version) + "} 1\n";

    header(text, "taplab_passes_total", "counter",
           "Passes over the script that ended, by result: failed when a step of the pass failed.");
    for (const Reader& r : readers_) {
        text += "taplab_passes_total{" + port(r) + ",result=\"passed\"} " + std::to_string(r.passed) + '\n';
        text += "taplab_passes_total{" + port(r) + ",result=\"failed\"} " + std::to_string(r.failed) + '\n';
    }

    header(text, "taplab_step_failures_total", "counter", "Failed steps, by operation.");
    for (const Reader& r : readers_)
        for (const Operation& op : r.operations)
            text += "taplab_step_failures_total{" + both(r, op) + "} " + std::to_string(op.failures) + '\n';

    header(text, "taplab_step_duration_seconds", "histogram",
           "How long steps take, failed ones too, by operation.");
    for (const Reader& r : readers_)
        for (const Operation& op : r.operations) {
            std::size_t below = 0;
            for (std::size_t b = 0; b < kBuckets.size(); ++b) {
                below += op.buckets[b];
                text += "taplab_step_duration_seconds_bucket{" + both(r, op) + ",le=\"" +
                        number(kBuckets[b]) + "\"} " + std::to_string(below) + '\n';
            }
            text += "taplab_step_duration_seconds_bucket{" + both(r, op) + ",le=\"+Inf\"} " +
                    std::to_string(op.count) + '\n';
            text += "taplab_step_duration_seconds_sum{" + both(r, op) + "} " + number(op.seconds) + '\n';
            text +=
                "taplab_step_duration_seconds_count{" + both(r, op) + "} " + std::to_string(op.count) + '\n';
        }
    return text;
}

} // namespace engines
