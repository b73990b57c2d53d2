/*
 * Hashes one file with SHA-256 and, on request, CRC-32, but only while it is still the file a
 * listing saw. The file is opened once, and fstat on that descriptor is compared with the listing
 * before the first byte and after the last. Failures come back as errno-style codes, and the
 * caller's result is written only once both comparisons hold.
 */
#include "catalog/ContentSha.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "checksum/Crc32Unit.h"
#include "platform/FolderHandle.h"
#include "walk/ScanFolder.h"

namespace vz {

namespace {

constexpr std::size_t ReadSize = 1 << 20;

bool SameFile(const struct stat& st, const FileStamp& listed) {
    return S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_dev) == listed.device &&
           static_cast<std::uint64_t>(st.st_ino) == listed.inode && st.st_size == listed.size &&
           st.st_mtim.tv_sec == listed.mtimeSec && st.st_mtim.tv_nsec == listed.mtimeNsec;
}

// The initializer of ok reads ctx, so ctx must stay declared first: members are initialized in
// declaration order.
struct DigestContext {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), EVP_MD_CTX_free};
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
};

int ReadAll(int fd, DigestContext& digest, std::uint32_t* crc) {
    std::vector<unsigned char> buffer(ReadSize);
    for (;;) {
        // A read may deliver less than a full buffer, so only 0 ends the loop and just the n bytes
        // delivered are hashed.
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        const auto count = static_cast<std::size_t>(n);
        if (EVP_DigestUpdate(digest.ctx.get(), buffer.data(), count) != 1) return EIO;
        if (crc) *crc = UpdateCrc(buffer.data(), static_cast<std::int32_t>(count), *crc);
    }
}

}  // namespace

int ReadContentSha(const std::string& path, const FileStamp& listed, ContentSha& out,
                   bool withCrc) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
    if (!fd.IsOpen()) return errno;
    struct stat before, after;
    if (::fstat(fd.Get(), &before) != 0) return errno;
    if (!SameFile(before, listed)) return FileChangedWhileRead;
    ::posix_fadvise(fd.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    DigestContext digest;
    if (!digest.ok) return ENOMEM;
    std::uint32_t crc = CrcInitial;
    if (const int error = ReadAll(fd.Get(), digest, withCrc ? &crc : nullptr)) return error;
    if (::fstat(fd.Get(), &after) != 0) return errno;
    if (!SameFile(after, listed)) return FileChangedWhileRead;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(digest.ctx.get(), out.sha.data(), &length) != 1 || length != 32)
        return EIO;
    // Without withCrc the register is still 0xFFFFFFFF here, so out.crc becomes 0.
    out.crc = ~crc;
    return 0;
}

}  // namespace vz
