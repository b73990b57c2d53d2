// Keep rules of the pop-up menu: one copy of every group stays, chosen by age, path length or
// the order of the scan folders, the way other finders' reference folders work.
#include "ui/CloneKeep.h"

#include <unordered_map>

#include "ui/CloneUnit.h"
#include "ui/FilesModel.h"

namespace vz {

namespace {

// What a user reads as the path's length: characters, not the bytes of their UTF-8 form.
std::int64_t CharacterCount(const std::string& bytes) {
    std::int64_t count = 0;
    for (unsigned char byte : bytes)
        if ((byte & 0xC0) != 0x80) ++count;
    return count;
}

bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    return folder.back() == '/' || (path.size() > folder.size() && path[folder.size()] == '/');
}

std::int64_t FolderRank(const std::string& path, const std::vector<std::string>& folders) {
    for (std::size_t rank = 0; rank < folders.size(); ++rank)
        if (IsUnder(path, folders[rank])) return static_cast<std::int64_t>(rank);
    return static_cast<std::int64_t>(folders.size());
}

}  // namespace

KeepScore ScoreOf(const ResultRow& row, KeepRule rule, const std::vector<std::string>& folders) {
    const FileStamp& stamp = row.Stamp;
    switch (rule) {
        case KeepRule::Oldest:
            return {stamp.mtimeSec, stamp.mtimeNsec};
        case KeepRule::Newest:
            return {-stamp.mtimeSec, -stamp.mtimeNsec};
        case KeepRule::ShortestPath:
            return {CharacterCount(row.PathBytes), 0};
        case KeepRule::FolderOrder:
            return {FolderRank(row.PathBytes, folders), 0};
    }
    return {};
}

std::vector<bool> KeepMarks(const std::vector<KeepCandidate>& rows) {
    std::unordered_map<std::string_view, std::size_t> kept;  // group -> row
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [best, first] = kept.try_emplace(rows[i].group, i);
        if (!first && rows[i].score < rows[best->second].score) best->second = i;
    }
    std::vector<bool> marks(rows.size(), true);
    for (const auto& entry : kept) marks[entry.second] = false;
    return marks;
}

void TCloneForm::KeepOldest1Click() {
    ApplyKeepRule(KeepRule::Oldest);
}

void TCloneForm::KeepNewest1Click() {
    ApplyKeepRule(KeepRule::Newest);
}

void TCloneForm::KeepShortestPath1Click() {
    ApplyKeepRule(KeepRule::ShortestPath);
}

void TCloneForm::KeepByFolderOrder1Click() {
    ApplyKeepRule(KeepRule::FolderOrder);
}

void TCloneForm::ApplyKeepRule(KeepRule rule) {
    ShowPage(TabSheet2);
    std::vector<std::string> folders;
    for (int row = 0; row < FolderListView->rowCount(); ++row)
        folders.push_back(FolderRowPath(row));
    std::vector<KeepCandidate> rows;
    rows.reserve(static_cast<std::size_t>(Files().Count()));
    for (int i = 0; i < Files().Count(); ++i) {
        const ResultRow& row = Files().Row(i);
        rows.push_back({row.GroupKey, ScoreOf(row, rule, folders)});
    }
    Files().SetMarks(KeepMarks(rows));
}

}  // namespace vz
