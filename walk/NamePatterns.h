#pragma once
// Names a scan leaves out: globs such as "*.tmp", "Thumbs.db" or "node_modules", separated by
// ';', matched against the name of every file and sub-folder the walk meets. Made once per
// text and asked once per entry: a name without a wildcard is one hash look-up.
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace vz {

class NamePatterns {
public:
    NamePatterns() = default;
    explicit NamePatterns(const std::string& text);

    // The patterns of a text as typed: blanks around each trimmed, empty ones dropped.
    static std::vector<std::string> Split(const std::string& text);

    bool Matches(const char* name) const;
    bool Empty() const { return exact_.empty() && globs_.empty(); }

private:
    std::unordered_set<std::string> exact_;
    std::vector<std::string> globs_;
};

}  // namespace vz
