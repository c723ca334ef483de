#include "ui/integer_text.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ui {

namespace {

struct Parsed {
    bool negative;
    std::int64_t magnitude;
};

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

std::optional<Parsed> parse(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;

    Parsed result{false, 0};
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
        result.negative = text[begin] == u'-';
        ++begin;
    }
    if (begin == end) return std::nullopt;
    // Past this bound no int or unsigned can hold the number; stop before overflowing.
    constexpr std::int64_t bound = std::int64_t{1} << 33;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        result.magnitude = std::min(result.magnitude * 10 + (c - u'0'), bound);
    }
    return result;
}

} // namespace

std::optional<int> parseInt(const QString& text) {
    const auto parsed = parse(text);
    if (!parsed) return std::nullopt;
    const std::int64_t value = parsed->negative ? -parsed->magnitude : parsed->magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<unsigned> parseUnsigned(const QString& text) {
    const auto parsed = parse(text);
    if (!parsed || parsed->negative || parsed->magnitude > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    return static_cast<unsigned>(parsed->magnitude);
}

int leadingInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (isBlank(text[i]) || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    std::int64_t magnitude = 0;
    constexpr std::int64_t bound = std::int64_t{1} << 32;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        magnitude = std::min(magnitude * 10 + (text[i].unicode() - u'0'), bound);
    const std::int64_t value = negative ? -magnitude : magnitude;
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace ui
