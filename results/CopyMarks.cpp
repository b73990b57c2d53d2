/*
 * Judges a path by its spelling alone, without touching the disk. HasCopyMark tries the endings of
 * the whole name first, then cuts off the extension and looks for the marks that stand before it.
 * InHiddenFolder looks only at folder names, never at the file's own.
 */
#include "results/CopyMarks.h"

namespace vz {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `text` is lowered, so `tail` must be given in lower case.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    const std::string_view end = text.substr(text.size() - tail.size());
    for (std::size_t k = 0; k < tail.size(); ++k)
        if (Lower(end[k]) != tail[k]) return false;
    return true;
}

// "copy" in any case, with no letter either side: "copyright" is no mark.
bool HasCopyWord(std::string_view stem) {
    constexpr std::string_view word = "copy";
    for (std::size_t at = 0; at + word.size() <= stem.size(); ++at) {
        if (!EndsWithNoCase(stem.substr(0, at + word.size()), word)) continue;
        // Digits, '_' and spaces are no letters, so "x_copy2" counts; in "photocopy copy" the
        // first hit is refused and the loop goes on to the second.
        const bool startsWord = at == 0 || !IsAsciiLetter(stem[at - 1]);
        const std::size_t after = at + word.size();
        const bool endsWord = after == stem.size() || !IsAsciiLetter(stem[after]);
        // A name that is only the word is what the file is called.
        if (startsWord && endsWord && stem.size() > word.size()) return true;
    }
    return false;
}

// "x (1)", "x(12)".
bool EndsWithBracketedNumber(std::string_view stem) {
    if (stem.size() < 3 || stem.back() != ')') return false;
    std::size_t k = stem.size() - 1;
    while (k > 0 && IsDigit(stem[k - 1])) --k;
    // In "x(12)" k stops at 2, just after the '('. "(1)" stops at 1, with nothing before the
    // bracket, and "x()" leaves k on the ')': neither is a mark.
    return k > 1 && k < stem.size() - 1 && stem[k - 1] == '(';
}

}  // namespace

bool HasCopyMark(std::string_view name) {
    if (!name.empty() && name.back() == '~') return true;
    if (EndsWithNoCase(name, ".bak") || EndsWithNoCase(name, ".orig")) return true;
    // A leading '.' names a hidden file, not an extension.
    const std::size_t dot = name.rfind('.');
    const std::string_view stem =
        dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
    return HasCopyWord(stem) || EndsWithBracketedNumber(stem);
}

bool InHiddenFolder(std::string_view path, std::string_view listedFolder) {
    std::size_t from = 0;
    // The character after the prefix must be a slash, or "/a/b" would also claim "/a/bc/x".
    // Starting behind the listed folder keeps a dot in its own path from counting.
    if (!listedFolder.empty() && path.substr(0, listedFolder.size()) == listedFolder &&
        (listedFolder.back() == '/' ||
         (path.size() > listedFolder.size() && path[listedFolder.size()] == '/')))
        from = listedFolder.size();
    const std::size_t nameAt = path.rfind('/');
    if (nameAt == std::string_view::npos) return false;
    for (std::size_t k = from; k < nameAt; ++k)
        if (path[k] == '.' && (k == 0 || path[k - 1] == '/')) return true;
    return false;
}

}  // namespace vz
