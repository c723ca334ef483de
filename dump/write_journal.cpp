#include "dump/write_journal.h"

#include "common/whole_file.h"
#include "readerapi/reader.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>
#include <utility>

namespace dump {

namespace {

constexpr std::string_view kHeader = "taplab-dump write journal 1";
constexpr std::size_t kMaxJournal = 1 << 20; // a line a block and a sector: far less for any card

// As block 0 begins, as the tool names the card.
std::string serialText(std::uint32_t serial) {
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(serial >> (8 * i));
    return readerapi::toHex(bytes);
}

std::optional<common::SectorKey> keyOf(std::string_view hex) {
    const auto bytes = readerapi::fromHex(hex);
    if (!bytes || bytes->size() != common::SectorKey{}.size()) return std::nullopt;
    common::SectorKey key{};
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

bool syncedWrite(int fd, std::string_view text) {
    return common::writeAll(fd, text) && ::fsync(fd) == 0;
}

} // namespace

std::string WriteJournal::imageId(const common::CardImage& image) {
    const std::vector<std::uint8_t> bytes = image.bytes();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(common::cardFamily(image.type).shortName));
    hash.addData(
        QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.unread.data()),
                                static_cast<qsizetype>(image.unread.size())));
    return "sha256:" + hash.result().toHex().toStdString();
}

std::variant<WriteJournal, std::string>
WriteJournal::start(const std::string& path, const std::string& imageId, std::uint32_t serial) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return "cannot keep the journal " + path + ": " + std::strerror(errno);
    WriteJournal journal(path, fd);
    if (!journal.append(std::string(kHeader) + "\nimage " + imageId + "\ncard " + serialText(serial)))
        return "cannot keep the journal " + path + ": " + std::strerror(errno);
    return journal;
}

std::variant<std::pair<WriteJournal, JournalState>, std::string>
WriteJournal::resume(const std::string& path, const std::string& imageId, std::uint32_t serial) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno == ENOENT ? "no journal at " + path + ": nothing to resume"
                               : "cannot read the journal " + path + ": " + std::strerror(errno);
    WriteJournal journal(path, fd);
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "cannot read the journal " + path + ": " + std::strerror(errno);
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        if (text.size() > kMaxJournal) return path + " is no journal of a card write: it is too large";
    }
    std::istringstream lines(text);
    std::string line;
    const auto damaged = [&] { return path + " is no journal of a card write, or a damaged one"; };
    if (!std::getline(lines, line) || line != kHeader) return damaged();
    if (!std::getline(lines, line) || !line.starts_with("image ")) return damaged();
    if (line.substr(6) != imageId)
        return "the journal " + path + " is of another image (or the image changed since)";
    if (!std::getline(lines, line) || !line.starts_with("card ")) return damaged();
    if (line.substr(5) != serialText(serial))
        return "the journal " + path + " is of the card " + line.substr(5) + ", not of this one, " +
               serialText(serial);
    JournalState state;
    std::optional<int> last;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string what;
        fields >> what;
        if (what == "done") {
            int block = -1;
            if (!(fields >> block) || block < 0) break; // a line cut by the power going: the end
            state.done.insert(block);
            last = block;
        } else if (what == "keys") {
            int sector = -1;
            std::string a, b;
            fields >> sector >> a >> b;
            const auto keyA = keyOf(a), keyB = keyOf(b);
            if (sector < 0 || !keyA || !keyB) break;
            state.keys[sector] = {*keyA, *keyB};
        } else {
            break;
        }
    }
    if (last) state.done.erase(*last);
    ::lseek(fd, 0, SEEK_END);
    return std::pair<WriteJournal, JournalState>{std::move(journal), std::move(state)};
}

WriteJournal::WriteJournal(WriteJournal&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

WriteJournal& WriteJournal::operator=(WriteJournal&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

WriteJournal::~WriteJournal() {
    if (fd_ >= 0) ::close(fd_);
}

bool WriteJournal::append(const std::string& line) {
    return fd_ >= 0 && syncedWrite(fd_, line + "\n");
}

bool WriteJournal::blockDone(int block) {
    return append("done " + std::to_string(block));
}

bool WriteJournal::sectorKeys(int sector, const common::SectorKey& keyA, const common::SectorKey& keyB) {
    return append("keys " + std::to_string(sector) + " " + readerapi::toHex(keyA) + " " +
                  readerapi::toHex(keyB));
}

void WriteJournal::remove() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

} // namespace dump
