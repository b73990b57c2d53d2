#include "search/FileDigest.h"

#include "platform/FileIo.h"
#include "search/PieceReader.h"

namespace vz {

namespace {

ReadAtFunction ReadAtOf(ReadOnlyFile& file) {
    return
        [&file](void* b, std::size_t n, std::int64_t offset) { return file.ReadAt(b, n, offset); };
}

}  // namespace

std::optional<FileDigest> DigestOpenFile(const ReadOnlyFile& file, const ReadAtFunction& readAt) {
    const std::int64_t size = file.Stamp().size;
    const PiecesDigest read = ReadPieces(readAt, size, PieceHashing::On, ReadingEnd::RecordedSize);
    if (read.failed || read.bytes == 0 || read.bytes != static_cast<std::uint64_t>(size))
        return std::nullopt;
    // Nothing denies other writers on Linux; a file written to while read is left out. That
    // also covers a file that grew past the size it was read to.
    if (file.Changed()) return std::nullopt;
    return FileDigest{~read.crc, read.hash, file.Stamp()};
}

std::optional<FileDigest> DigestFile(const std::string& path) {
    ReadOnlyFile file;
    if (!file.Open(path)) return std::nullopt;
    return DigestOpenFile(file, ReadAtOf(file));
}

std::uint32_t FileCrc32(const std::string& name) {
    ReadOnlyFile file;
    if (!file.Open(name)) throw FileOpenError("Cannot open file \"" + name + "\"");
    const PiecesDigest digest =
        ReadPieces(ReadAtOf(file), file.Stamp().size, PieceHashing::Off, ReadingEnd::EndOfFile);
    if (digest.failed) throw FileReadError("Cannot read file \"" + name + "\"");
    return ~digest.crc;
}

}  // namespace vz
