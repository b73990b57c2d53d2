#pragma once
// The candidate records of one scan, kept small: a folder is stored once for the files listed
// in it, the names of a few thousand records share one block, and numbers stay numbers. Texts
// are made only for the rows that are shown or printed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checksum/DigestTypes.h"
#include "platform/DirListing.h"
#include "results/FolderCensus.h"

namespace vz {

class CandidateLists {
public:
    std::size_t Count() const { return count_; }
    // Gives the memory back, not just the records.
    void Clear();
    // Calls `visit` with every record in order, giving back each block of records once it has
    // been visited; the folders stay until Clear. No record is left.
    void GiveBackVisiting(const std::function<void(std::size_t)>& visit);
    // `folder` ends with '/'; a name is at most 65535 bytes (a folder entry's, at most 255).
    // Its checksums come with SetChecksums once read.
    void Append(std::string_view folder, std::string_view name, const FileStamp& stamp);
    // The same with the path split after its last '/'.
    void Append(std::string_view path, const FileStamp& stamp);

    std::string FilePath(std::size_t i) const;  // raw bytes
    std::string_view FolderName(std::size_t i) const;
    std::uint32_t FolderNumber(std::size_t i) const { return At(i).folder; }
    std::string_view FileName(std::size_t i) const;
    std::int64_t FileSize(std::size_t i) const { return At(i).size; }
    // The packed local date-time of its modification time, made when asked for; the last one
    // made is kept, as files listed together share their times (so one thread at a time).
    std::int32_t FileDate(std::size_t i) const;
    std::uint32_t FileCrc(std::size_t i) const { return At(i).crc; }
    ContentHash Hash(std::size_t i) const { return At(i).hash; }
    std::uint64_t Device(std::size_t i) const { return devices_[At(i).device]; }
    std::uint64_t Inode(std::size_t i) const { return At(i).inode; }
    FileStamp Stamp(std::size_t i) const;  // what deletion re-checks
    // The position in the folder list of the listed folder the record was found under.
    std::uint32_t Root(std::size_t i) const { return folderRoots_[At(i).folder]; }

    // Records appended from now on were found under listed folder `root`.
    void SetRoot(std::uint32_t root) { root_ = root; }
    // The checksums of a record, once read.
    void SetChecksums(std::size_t i, std::uint32_t crc, const ContentHash& hash);

    // Filled by the walk when set; Clear leaves it to its owner.
    FolderCensus* census = nullptr;

private:
    struct Record {
        std::uint64_t inode = 0;
        std::int64_t size = 0, mtimeSec = 0, ctimeSec = 0;
        ContentHash hash;
        std::int32_t mtimeNsec = 0, ctimeNsec = 0;
        std::uint32_t folder = 0;
        std::uint32_t crc = 0;
        std::uint32_t device = 0;  // in devices_
        std::uint32_t nameAt = 0;  // in its chunk's names; the name ends where the next begins
    };
    struct Chunk {
        std::vector<Record> records;
        std::string names;
    };
    static constexpr std::size_t RecordsPerChunk = 4096;

    const Chunk& ChunkOf(std::size_t i) const { return chunks_[i / RecordsPerChunk]; }
    const Record& At(std::size_t i) const { return ChunkOf(i).records[i % RecordsPerChunk]; }
    Record& At(std::size_t i) { return chunks_[i / RecordsPerChunk].records[i % RecordsPerChunk]; }
    Chunk& ChunkForNext();
    std::uint32_t FolderIndex(std::string_view folder);
    std::uint32_t DeviceIndex(std::uint64_t device);

    std::vector<Chunk> chunks_;
    std::vector<std::string> folders_;  // a folder walked again after its subfolders recurs
    std::vector<std::uint32_t> folderRoots_;
    std::vector<std::uint64_t> devices_;  // a scan meets a few
    std::uint32_t root_ = 0;
    std::uint32_t lastDevice_ = 0;
    mutable std::int64_t datedTime_ = INT64_MIN;
    mutable std::int32_t date_ = 0;
    std::size_t count_ = 0;
};

}  // namespace vz
