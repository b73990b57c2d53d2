/*
 * Keeps the files of a scan as records in blocks of 4096, with folders and devices in shared lists
 * that records refer to by index. Append fills the last block and starts another when it is full,
 * so record i is at place i % 4096 of block i / 4096. SetChecksums completes a record later; paths
 * and stamps are put together on request.
 */
#include "walk/CandidateLists.h"

#include <algorithm>
#include <stdexcept>

#include "platform/DateTime.h"

namespace vz {

void CandidateLists::Clear() {
    *this = CandidateLists();  // a moved-into vector frees what it held; clear() keeps it
}

// A block is freed right after its last visit, so `visit` must not read records of an earlier
// block. With 5000 records, block 0 covers 0 to 4095 and count_ ends block 1 at 4999.
void CandidateLists::GiveBackVisiting(const std::function<void(std::size_t)>& visit) {
    for (std::size_t c = 0; c < chunks_.size(); ++c) {
        const std::size_t end = std::min(count_, (c + 1) * RecordsPerChunk);
        for (std::size_t i = c * RecordsPerChunk; i < end; ++i) visit(i);
        chunks_[c] = Chunk();
    }
    chunks_.clear();
    count_ = 0;
}

CandidateLists::Chunk& CandidateLists::ChunkForNext() {
    if (count_ % RecordsPerChunk == 0) {
        if (!chunks_.empty()) chunks_.back().names.shrink_to_fit();
        chunks_.emplace_back();
        chunks_.back().records.reserve(RecordsPerChunk);
    }
    return chunks_.back();
}

// Compares with the last folder only, so one met again after another gets a second entry. A new
// root also forces an entry, since Root finds the root through the folder's index.
std::uint32_t CandidateLists::FolderIndex(std::string_view folder) {
    if (folders_.empty() || folders_.back() != folder || folderRoots_.back() != root_) {
        folders_.emplace_back(folder);
        folderRoots_.push_back(root_);
    }
    return static_cast<std::uint32_t>(folders_.size() - 1);
}

std::uint32_t CandidateLists::DeviceIndex(std::uint64_t device) {
    if (!devices_.empty() && devices_[lastDevice_] == device) return lastDevice_;
    auto at = std::find(devices_.begin(), devices_.end(), device);
    if (at == devices_.end()) at = devices_.insert(devices_.end(), device);
    lastDevice_ = static_cast<std::uint32_t>(at - devices_.begin());
    return lastDevice_;
}

void CandidateLists::Append(std::string_view folder, std::string_view name,
                            const FileStamp& stamp) {
    // Checked before anything is stored, so a refused name changes nothing. The limit also keeps
    // nameAt within 32 bits: 4096 names of 65535 bytes make about 268 million.
    if (name.size() > 0xffff) throw std::length_error("file name too long");
    Chunk& chunk = ChunkForNext();
    Record record;
    record.device = DeviceIndex(stamp.device);
    record.inode = stamp.inode;
    record.size = stamp.size;
    record.mtimeSec = stamp.mtimeSec;
    record.mtimeNsec = static_cast<std::int32_t>(stamp.mtimeNsec);
    record.ctimeSec = stamp.ctimeSec;
    record.ctimeNsec = static_cast<std::int32_t>(stamp.ctimeNsec);
    record.folder = FolderIndex(folder);
    record.nameAt = static_cast<std::uint32_t>(chunk.names.size());
    chunk.names.append(name);
    chunk.records.push_back(record);
    ++count_;
}

void CandidateLists::Append(std::string_view path, const FileStamp& stamp) {
    const std::size_t nameStart = path.rfind('/') + 1;  // 0 when there is no '/'
    Append(path.substr(0, nameStart), path.substr(nameStart), stamp);
}

void CandidateLists::SetChecksums(std::size_t i, std::uint32_t crc, const ContentHash& hash) {
    Record& record = At(i);
    record.crc = crc;
    record.hash = hash;
}

std::string CandidateLists::FilePath(std::size_t i) const {
    std::string path(FolderName(i));
    path += FileName(i);
    return path;
}

std::string_view CandidateLists::FolderName(std::size_t i) const {
    return folders_[At(i).folder];
}

std::string_view CandidateLists::FileName(std::size_t i) const {
    const Chunk& chunk = ChunkOf(i);
    const std::size_t k = i % RecordsPerChunk;
    // Names lie end to end without separators: "a.txt" and "bc" start at 0 and 5, so the first
    // ends at 5 and the last at the text's size, 7.
    const std::size_t end =
        k + 1 < chunk.records.size() ? chunk.records[k + 1].nameAt : chunk.names.size();
    return std::string_view(chunk.names)
        .substr(chunk.records[k].nameAt, end - chunk.records[k].nameAt);
}

std::int32_t CandidateLists::FileDate(std::size_t i) const {
    if (At(i).mtimeSec != datedTime_) {
        datedTime_ = At(i).mtimeSec;
        date_ = PackedFromUnixTime(datedTime_);
    }
    return date_;
}

FileStamp CandidateLists::Stamp(std::size_t i) const {
    const Record& r = At(i);
    FileStamp stamp;
    stamp.device = devices_[r.device];
    stamp.inode = r.inode;
    stamp.size = r.size;
    stamp.mtimeSec = r.mtimeSec;
    stamp.mtimeNsec = r.mtimeNsec;
    stamp.ctimeSec = r.ctimeSec;
    stamp.ctimeNsec = r.ctimeNsec;
    return stamp;
}

}  // namespace vz
