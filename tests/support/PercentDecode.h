#pragma once
// Reads back a .trashinfo Path as a file manager would, to check what was written.
#include <string>

namespace vz::test {

inline std::string PercentDecode(const std::string& encoded) {
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            out += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += encoded[i];
        }
    }
    return out;
}

}  // namespace vz::test
