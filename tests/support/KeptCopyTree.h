#pragma once
// A small library in which the copy people mean to keep is not the first by path: a cache's
// copy in a hidden folder, "(copy)" and "Copy of" names, and a note in both listed folders
// ("other" listed first, "lib" holding the newer one).
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempTree.h"

namespace vz::test {

struct KeptCopyTree {
    KeptCopyTree() {
        for (const char* folder :
             {"lib", "lib/.thumbs-cache", "lib/2020", "lib/2020/2020-05 Holiday", "other"})
            tree.Folder(folder);
        const struct {
            const char* path;
            const char* content;
        } files[] = {
            {"lib/.thumbs-cache/IMG_0171.JPG", "photo"},
            {"lib/2020/2020-05 Holiday/IMG_0171.JPG", "photo"},
            {"lib/movie1 (copy).mkv", "movie"},
            {"lib/movie1.mkv", "movie"},
            {"lib/Copy of report.pdf", "report"},
            {"lib/report.pdf", "report"},
            {"other/note.txt", "note"},
            {"lib/note.txt", "note"},
        };
        for (const auto& file : files) {
            tree.File(file.path, file.content);
            tree.SetModified(file.path, LocalInstant(2019, 1, 1, 12, 0, 0));
        }
        tree.SetModified("lib/note.txt", LocalInstant(2021, 1, 1, 12, 0, 0));
    }

    // In the folder list's order.
    std::vector<std::string> Listed() const { return {tree.Path("other"), tree.Path("lib")}; }

    std::set<std::string> Paths(const std::vector<std::string>& relative) const {
        std::set<std::string> paths;
        for (const std::string& path : relative) paths.insert(tree.Path(path));
        return paths;
    }
    // The copies the default order keeps.
    std::set<std::string> KeptByDefault() const {
        return Paths({"lib/2020/2020-05 Holiday/IMG_0171.JPG", "lib/movie1.mkv", "lib/report.pdf",
                      "other/note.txt"});
    }
    // The copies "newest,path" keeps: the note in lib, the others first by path.
    std::set<std::string> KeptByNewest() const {
        return Paths({"lib/.thumbs-cache/IMG_0171.JPG", "lib/movie1 (copy).mkv",
                      "lib/Copy of report.pdf", "lib/note.txt"});
    }

    TempTree tree;
};

// The paths of vevizodav-scan's rows with the checked field `checked` ("0" or "1").
inline std::set<std::string> RowPaths(const std::string& out, const std::string& checked) {
    std::set<std::string> paths;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() == 7 && f[1] == checked) paths.insert(f[5] + f[6]);
    }
    return paths;
}

}  // namespace vz::test
