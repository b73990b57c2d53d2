/*
 * Reads, compares and copies extended attributes through open descriptors, so a rename of the file
 * meanwhile does not matter. Names are listed first and each value is then fetched by name, both
 * through ReadGrowing. CopyAttributes reads both files in full before it changes the target, and
 * then applies only the differences. Results are 0 or an errno.
 */
#include "platform/FileAttributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace vz {

namespace {

// ENOTSUP means the file system keeps no such attributes, ENODATA that this one is not set.
// Callers treat both as nothing there.
bool NoAttributesHere(int error) {
    return error == ENOTSUP || error == ENODATA;
}

// Calls `read(buffer, size)` (a getxattr or listxattr) until the buffer is large enough:
// the value may grow between asking its size and reading it.
template <class Read>
int ReadGrowing(Read read, std::string& out) {
    for (;;) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0) return errno;
        out.resize(static_cast<std::size_t>(size));
        const ssize_t got = read(out.data(), out.size());
        if (got >= 0) {
            // The value may also have shrunk since its size was asked, so the string is cut to
            // what was really read.
            out.resize(static_cast<std::size_t>(got));
            return 0;
        }
        // ERANGE means the value outgrew the buffer: the loop asks the size again. Other errors
        // end it.
        if (errno != ERANGE) return errno;
    }
}

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        // Each name ends in a NUL: "user.a\0user.b\0" gives two names, and the last NUL moves `at`
        // to the end of the list, so no empty name follows.
        const std::size_t end = list.find('\0', at);
        names.push_back(list.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return names;
}

int ReadValue(int fd, const std::string& name, std::string& value) {
    return ReadGrowing(
        [&](char* buffer, std::size_t size) { return ::fgetxattr(fd, name.c_str(), buffer, size); },
        value);
}

int ReadNames(int fd, std::vector<std::string>& names) {
    std::string list;
    const int error = ReadGrowing(
        [&](char* buffer, std::size_t size) { return ::flistxattr(fd, buffer, size); }, list);
    if (error != 0 && !NoAttributesHere(error)) return error;
    names = error == 0 ? SplitNames(list) : std::vector<std::string>();
    return 0;
}

bool HasSame(const std::vector<ExtendedAttribute>& attributes, const ExtendedAttribute& one) {
    return std::any_of(attributes.begin(), attributes.end(), [&](const ExtendedAttribute& a) {
        return a.name == one.name && a.value == one.value;
    });
}

bool Named(const std::vector<ExtendedAttribute>& attributes, const std::string& name) {
    return std::any_of(attributes.begin(), attributes.end(),
                       [&](const ExtendedAttribute& a) { return a.name == name; });
}

int Failed(const std::string& name, std::string& failed) {
    failed = name;
    return errno;
}

}  // namespace

int ReadAttributes(int fd, std::vector<ExtendedAttribute>& attributes) {
    std::vector<std::string> names;
    if (const int error = ReadNames(fd, names)) return error;
    // Cleared only once the names are in: if listing fails, the caller's vector is untouched,
    // while a later failure leaves the attributes read so far.
    attributes.clear();
    for (const std::string& name : names) {
        std::string value;
        const int error = ReadValue(fd, name, value);
        if (error == ENODATA) continue;  // removed since it was listed
        if (error != 0) return error;
        attributes.push_back({name, std::move(value)});
    }
    return 0;
}

int CopyAttributes(int from, int to, std::string& failed) {
    std::vector<ExtendedAttribute> wanted, present;
    // An error from either read returns with `failed` untouched; only a removal or a write that
    // fails sets it.
    if (const int error = ReadAttributes(from, wanted)) return error;
    if (const int error = ReadAttributes(to, present)) return error;
    // If `from` has a=1 and b=2, and `to` has b=2 and c=3, this loop removes c and the next writes
    // only a. An attribute already gone (ENODATA) counts as removed.
    for (const ExtendedAttribute& attribute : present)
        if (!Named(wanted, attribute.name) && ::fremovexattr(to, attribute.name.c_str()) != 0 &&
            errno != ENODATA)
            return Failed(attribute.name, failed);
    // Equal attributes are skipped, so one that the caller may not write cannot fail the copy when
    // it already matches. Flags 0 create or replace.
    for (const ExtendedAttribute& attribute : wanted)
        if (!HasSame(present, attribute) &&
            ::fsetxattr(to, attribute.name.c_str(), attribute.value.data(), attribute.value.size(),
                        0) != 0)
            return Failed(attribute.name, failed);
    return 0;
}

int ReadFileAccess(int fd, FileAccess& access) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return errno;
    // The mask drops the file type: 0100644 becomes 0644.
    access = {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), std::string()};
    const int error = ReadValue(fd, AccessAclAttribute, access.acl);
    if (error != 0) access.acl.clear();
    return error == 0 || NoAttributesHere(error) ? 0 : error;
}

}  // namespace vz
