/*
 * Turns the main window's folders and geometry into settings entries and reads them back from the
 * settings file. Folders go through the path list encoding, column widths through a
 * comma-separated list, and the other values are plain integers. Reading and writing share one key
 * table and match values to keys by position alone.
 */
#include "settings/RememberedWindow.h"

#include <optional>

#include "settings/PathList.h"

namespace vz {

namespace {

const char kSection[] = "options";
const char* const kFoldersKey = "folders";
// This order is relied on twice: the loader reads these keys as texts[1] to texts[6], after the
// folders, and the writer pairs them with its values by index. A key added or moved here must
// change in both.
const char* const kPlaceKeys[] = {"windowleft",   "windowtop",       "windowwidth",
                                  "windowheight", "windowmaximized", "columnwidths"};

std::string NumberList(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (const std::int32_t number : numbers) {
        if (!text.empty()) text += ',';
        text += std::to_string(number);
    }
    return text;
}

// A list with one bad number is dropped whole: the widths would land on the wrong columns.
std::optional<std::vector<std::int32_t>> ParseNumberList(const std::string& text) {
    std::vector<std::int32_t> numbers;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        std::size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        const auto number = ParseProfileInt(text.substr(begin, end - begin));
        if (!number) return std::nullopt;
        numbers.push_back(*number);
        begin = end + 1;
    }
    return numbers;
}

void ReadInt(const std::optional<std::string>& text, std::int32_t& field) {
    if (!text) return;
    if (const auto number = ParseProfileInt(*text)) field = *number;
}

}  // namespace

void LoadRememberedWindow(const std::string& iniFile, RememberedWindow& window) {
    std::vector<std::string> keys{kFoldersKey};
    keys.insert(keys.end(), std::begin(kPlaceKeys), std::end(kPlaceKeys));
    const auto texts = ReadProfileStrings(iniFile, kSection, keys);
    // An empty folder list is saved as an empty text, so loading it leaves Folders as they were.
    if (texts[0] && !texts[0]->empty()) window.Folders = DecodePathList(*texts[0]);
    std::int32_t width = 0, height = 0, maximized = 0;
    ReadInt(texts[1], window.Left);
    ReadInt(texts[2], window.Top);
    ReadInt(texts[3], width);
    ReadInt(texts[4], height);
    // Width and height are taken only as a pair: 800 with a missing or zero height changes
    // neither.
    if (width > 0 && height > 0) {
        window.Width = width;
        window.Height = height;
    }
    ReadInt(texts[5], maximized);
    window.Maximized = maximized != 0;
    if (texts[6] && !texts[6]->empty()) {
        if (auto widths = ParseNumberList(*texts[6])) window.ColumnWidths = std::move(*widths);
    }
}

ProfileEntries RememberedWindowEntries(const RememberedWindow& window) {
    ProfileEntries entries{{kFoldersKey, EncodePathList(window.Folders)}};
    if (!window.Placed) return entries;
    const std::string values[] = {std::to_string(window.Left),  std::to_string(window.Top),
                                  std::to_string(window.Width), std::to_string(window.Height),
                                  window.Maximized ? "1" : "0", NumberList(window.ColumnWidths)};
    // Indexes both arrays together, so `values` needs an element for each key.
    for (std::size_t k = 0; k < std::size(kPlaceKeys); ++k)
        entries.emplace_back(kPlaceKeys[k], values[k]);
    return entries;
}

}  // namespace vz
