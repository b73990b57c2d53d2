/*
 * Decides whether a checked file may become a hard link to its unchecked copy, and tallies the
 * refusals ahead of time. Note asks HardLinkRefusal twice, first strictly and then with any owner
 * allowed, to tell the files that permission would free from those that stay regardless.
 */
#include "removal/LinkAccess.h"

#include <sys/stat.h>

#include <algorithm>

namespace vz {

namespace {

std::string SpecialBits(mode_t mode, const char* whose) {
    if (mode & S_ISUID) return std::string(whose) + "set-user-ID";
    if (mode & S_ISGID) return std::string(whose) + "set-group-ID";
    return "";
}

void AddOwner(std::vector<uid_t>& owners, uid_t owner) {
    const auto at = std::lower_bound(owners.begin(), owners.end(), owner);
    if (at == owners.end() || *at != owner) owners.insert(at, owner);
}

}  // namespace

std::string HardLinkRefusal(const FileAccess& copy, const FileAccess& file, bool anyOwner) {
    if (std::string special = SpecialBits(file.mode, ""); !special.empty()) return special;
    if (std::string special = SpecialBits(copy.mode, "the unchecked copy is "); !special.empty())
        return special;
    // Must stay below the set-ID checks: allowing any owner lifts only the comparisons that
    // follow.
    if (anyOwner) return "";
    if (copy.owner != file.owner) return "owned by another user";
    if (copy.group != file.group) return "owned by another group";
    if (copy.mode != file.mode) return "other permissions";
    if (copy.acl != file.acl) return "another ACL";
    return "";
}

void LinkAccessPreview::Note(const FileAccess& copy, const FileAccess& file) {
    if (HardLinkRefusal(copy, file, false).empty()) return;
    ++kept;
    if (!HardLinkRefusal(copy, file, true).empty()) {
        ++keptAnyOwner;
        return;
    }
    // Reached only when allowing any owner would let the link through. Both sides may have the
    // same owner, as when only the group differs; AddOwner then keeps one.
    AddOwner(owners, file.owner);
    AddOwner(owners, copy.owner);
}

}  // namespace vz
