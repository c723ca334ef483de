// The journal of a card write: each block written (and verified) and the
// keys each sector opens with once its new trailer took, a line at a time,
// each synced to disk before the next block is written. After a write was
// cut short (card taken away, link lost, Ctrl+C, power off) it tells a new
// write what is done, and a journal of another image or another card is
// refused.
#pragma once

#include "common/card_image.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace dump {

// What a journal says of the write it kept.
struct JournalState {
    std::set<int> done; // blocks written (and read back, when verified), but not the last one:
                        // the tear that cut the write short may have hit it
    std::map<int, std::array<common::SectorKey, 2>> keys; // sector -> key A, key B its new trailer gave
};

class WriteJournal {
public:
    // The identity of an image: its card type and bytes, as a digest.
    static std::string imageId(const common::CardImage& image);

    // A new journal at `path` (one there is replaced) for this image and card.
    static std::variant<WriteJournal, std::string> start(const std::string& path, const std::string& imageId,
                                                         std::uint32_t serial);
    // The journal at `path` read back, and kept open to go on with; refused
    // (with the reason) when it is missing, damaged, or of another image or card.
    static std::variant<std::pair<WriteJournal, JournalState>, std::string>
    resume(const std::string& path, const std::string& imageId, std::uint32_t serial);

    WriteJournal(WriteJournal&& other) noexcept;
    WriteJournal& operator=(WriteJournal&& other) noexcept;
    WriteJournal(const WriteJournal&) = delete;
    WriteJournal& operator=(const WriteJournal&) = delete;
    ~WriteJournal();

    // Each is on disk when it returns true.
    bool blockDone(int block);
    bool sectorKeys(int sector, const common::SectorKey& keyA, const common::SectorKey& keyB);
    // The write is complete: the journal goes.
    void remove();
    const std::string& path() const { return path_; }

private:
    WriteJournal(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    bool append(const std::string& line);

    std::string path_;
    int fd_ = -1;
};

} // namespace dump
