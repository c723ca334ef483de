#include "cardrules/access_conditions.h"

#include <QStringList>

namespace cardrules {

namespace {

QString who(common::Who rights) {
    switch (rights) {
    case common::KeyA:
        return QStringLiteral("A");
    case common::KeyB:
        return QStringLiteral("B");
    case common::Either:
        return QStringLiteral("A|B");
    case common::Never:
        break;
    }
    return {};
}

// "read A|B, write B", leaving out what nobody may do.
QString rightsText(std::initializer_list<std::pair<const char*, common::Who>> rights) {
    QStringList parts;
    for (const auto& [what, rightsOf] : rights)
        if (rightsOf != common::Never) parts << QString::fromLatin1(what) + u' ' + who(rightsOf);
    return parts.isEmpty() ? QStringLiteral("no access") : parts.join(QStringLiteral(", "));
}

QString dataText(const common::DataRights& r) {
    return rightsText({{"read", r.read},
                       {"write", r.write},
                       {"increment", r.increment},
                       {"decrement", r.decrementTransferRestore}});
}

} // namespace

std::optional<AccessConditions> AccessConditions::decode(std::span<const std::uint8_t, 4> bytes) {
    const auto conditions = common::decodeAccessBits(bytes[0], bytes[1], bytes[2]);
    if (!conditions) return std::nullopt;
    return AccessConditions(*conditions, bytes[3]);
}

std::optional<AccessConditions> AccessConditions::ofTrailer(std::span<const std::uint8_t, 16> trailer) {
    return decode(trailer.subspan<6, 4>());
}

AccessConditions::AccessConditions(const std::array<std::uint8_t, 4>& conditions, std::uint8_t userByte)
    : conditions_(conditions), userByte_(userByte) {
    for (auto& c : conditions_)
        c &= 7;
}

std::array<std::uint8_t, 4> AccessConditions::encode() const {
    const auto bits = common::encodeAccessBits(conditions_);
    return {bits[0], bits[1], bits[2], userByte_};
}

QString AccessConditions::describe(bool largeSector) const {
    QStringList parts;
    if (condition(0) == condition(1) && condition(1) == condition(2)) {
        parts << QStringLiteral("data: ") + dataText(data(0));
    } else {
        static const char* const small[] = {"block 0", "block 1", "block 2"};
        static const char* const large[] = {"blocks 0-4", "blocks 5-9", "blocks 10-14"};
        for (int group = 0; group < kTrailerGroup; ++group)
            parts << QString::fromLatin1((largeSector ? large : small)[group]) + QStringLiteral(": ") +
                         dataText(data(group));
    }
    const common::TrailerRights t = trailer();
    parts << QStringLiteral("trailer: ") + rightsText({{"key A write", t.keyAWrite},
                                                       {"access bits read", t.accessRead},
                                                       {"access bits write", t.accessWrite},
                                                       {"key B read", t.keyBRead},
                                                       {"key B write", t.keyBWrite}});
    if (keyBReadable()) parts << QStringLiteral("key B readable");
    return parts.join(QStringLiteral("; "));
}

} // namespace cardrules
