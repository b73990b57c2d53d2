#pragma once
// A result's groups as sets of "checked path" texts ("1 /a/x", "0 /b/x"), taken from the
// window's list and from vevizodav-scan's lines, so that the two can be compared whole.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ToolRun.h"
#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"

namespace vz::test {

using MarkedGroup = std::set<std::string>;

inline std::vector<MarkedGroup> WindowGroups(TCloneForm& form) {
    std::vector<MarkedGroup> groups;
    for (int i = 0; i < form.Files().Count(); ++i) {
        const ResultFile& file = form.Files().File(i);
        if (i == 0 || file.group != form.Files().File(i - 1).group) groups.emplace_back();
        groups.back().insert((file.checked ? "1 " : "0 ") + form.Files().Path(i));
    }
    return groups;
}

// From vevizodav-scan's lines: shade, checked, checksum, size, date, folder, name; a
// catalogue's copy has an eighth field.
inline std::vector<MarkedGroup> ToolGroups(const std::string& out) {
    std::vector<MarkedGroup> groups;
    std::istringstream in(out);
    std::string last;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 7 && !(f.size() == 8 && f[7] == "catalogue")) continue;
        if (groups.empty() || f[0] != last) groups.emplace_back();
        last = f[0];
        groups.back().insert(f[1] + ' ' + f[5] + f[6]);
    }
    return groups;
}

// vevizodav-scan's groups of `listed`, hidden folders included, kept by `rules` (none: the
// default order).
inline std::vector<MarkedGroup> ScannedWithRules(const std::vector<std::string>& listed,
                                                 const std::string& rules) {
    std::vector<std::string> args = {"--no-cache", "--hidden"};
    if (!rules.empty()) args.insert(args.end(), {"--keep", rules});
    args.insert(args.end(), listed.begin(), listed.end());
    const ToolRun run = RunProgram(VZ_SCAN_TOOL, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return ToolGroups(run.out);
}

}  // namespace vz::test
