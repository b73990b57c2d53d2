#include "search/FileDigest.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xxh_x86dispatch.h>  // XXH3 on the widest vector unit this CPU has
#else
#include <xxhash.h>
#endif

#include <memory>

#include "platform/FileIo.h"

namespace vz {

namespace {

struct HashStateDeleter {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// Hashes each block the moment it is read, while the CRC is still to run over it.
class HashingStream : public ReadAheadStream {
public:
    HashingStream(const ReadFunction& read, std::int64_t size)
        : ReadAheadStream(read, ThreadReadAheadBuffer(), size), state_(XXH3_createState()) {
        if (!state_ || XXH3_128bits_reset(state_.get()) != XXH_OK) throw std::bad_alloc();
    }

    ContentHash Hash() const {
        const XXH128_hash_t h = XXH3_128bits_digest(state_.get());
        return ContentHash{h.low64, h.high64};
    }

protected:
    void OnBlock(const unsigned char* data, std::size_t size) override {
        XXH3_128bits_update(state_.get(), data, size);
    }

private:
    std::unique_ptr<XXH3_state_t, HashStateDeleter> state_;
};

}  // namespace

std::optional<FileDigest> DigestOpenFile(const ReadOnlyFile& file, const ReadFunction& read) {
    HashingStream stream(read, file.Stamp().size);
    const std::uint32_t crc = ~StreamCrc(stream, CrcInitial);
    if (stream.Failed() || stream.BytesRead() == 0) return std::nullopt;
    // Nothing denies other writers on Linux; a file written to while read is left out.
    if (file.Changed() || stream.BytesRead() != static_cast<std::uint64_t>(file.Stamp().size))
        return std::nullopt;
    return FileDigest{crc, stream.Hash(), file.Stamp()};
}

std::optional<FileDigest> DigestFile(const std::string& path) {
    ReadOnlyFile file;
    if (!file.Open(path)) return std::nullopt;
    return DigestOpenFile(file, [&file](void* b, std::size_t n) { return file.Read(b, n); });
}

}  // namespace vz
