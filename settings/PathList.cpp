/*
 * Writes a list of paths as one text and reads it back. A ';' inside a path is written as %3B, so
 * decoding can cut at every ';' first and only then turn the escapes of each part back into bytes.
 */
#include "settings/PathList.h"

namespace vz {

namespace {

bool Escaped(unsigned char c) {
    // Taken as unsigned, bytes from 0x80 up are not below the blank, so UTF-8 letters pass
    // unescaped.
    return c <= ' ' || c == '%' || c == ';' || c == 0x7F;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string Decoded(const std::string& part) {
    std::string path;
    for (std::size_t k = 0; k < part.size(); ++k) {
        // Both digits must lie inside the part: a '%' ending it, or one in "%4", is copied as it
        // stands.
        const int high = k + 2 < part.size() && part[k] == '%' ? HexDigit(part[k + 1]) : -1;
        const int low = high >= 0 ? HexDigit(part[k + 2]) : -1;
        if (low < 0) {
            path += part[k];
            continue;
        }
        path += static_cast<char>(high * 16 + low);
        k += 2;
    }
    return path;
}

}  // namespace

std::string EncodePathList(const std::vector<std::string>& paths) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        if (!text.empty()) text += ';';
        for (const char c : path) {
            const auto byte = static_cast<unsigned char>(c);
            if (!Escaped(byte)) {
                text += c;
                continue;
            }
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

std::vector<std::string> DecodePathList(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t begin = 0;
    // After the last part begin becomes size + 1, which ends the loop; an empty text runs it once
    // and adds nothing.
    while (begin <= text.size()) {
        std::size_t end = text.find(';', begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) paths.push_back(Decoded(text.substr(begin, end - begin)));
        begin = end + 1;
    }
    return paths;
}

}  // namespace vz
