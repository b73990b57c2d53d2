/*
 * Splits a text of patterns at ';' and sorts them into literal names, looked up by hash, and
 * globs, tried in turn with fnmatch; one hit is enough.
 */
#include "walk/NamePatterns.h"

#include <fnmatch.h>

namespace vz {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A backslash counts because fnmatch takes it as an escape, which a literal look-up would not.
bool HasWildcard(const std::string& pattern) {
    return pattern.find_first_of("*?[\\") != std::string::npos;
}

}  // namespace

std::vector<std::string> NamePatterns::Split(const std::string& text) {
    std::vector<std::string> patterns;
    std::size_t begin = 0;
    // The <= also admits an empty last piece, which is dropped below: " *.tmp ;" gives "*.tmp"
    // alone.
    while (begin <= text.size()) {
        std::size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.size();
        std::size_t first = begin, last = end;
        while (first < last && IsBlank(text[first])) ++first;
        while (last > first && IsBlank(text[last - 1])) --last;
        if (last > first) patterns.push_back(text.substr(first, last - first));
        begin = end + 1;
    }
    return patterns;
}

NamePatterns::NamePatterns(const std::string& text) {
    for (std::string& pattern : Split(text)) {
        if (HasWildcard(pattern))
            globs_.push_back(std::move(pattern));
        else
            exact_.insert(std::move(pattern));
    }
}

// A '*' also matches a leading full stop, so "*.tmp" leaves out ".session.tmp" as well.
bool NamePatterns::Matches(const char* name) const {
    // With no literal patterns, the test for empty spares making a std::string of the name.
    if (!exact_.empty() && exact_.count(name) != 0) return true;
    for (const std::string& glob : globs_) {
        if (::fnmatch(glob.c_str(), name, 0) == 0) return true;
    }
    return false;
}

}  // namespace vz
