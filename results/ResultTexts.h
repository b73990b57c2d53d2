#pragma once
// The texts a result file is shown with, made when it is shown or written.
#include <cstdint>
#include <string>

#include "platform/DateTime.h"

namespace vz {

std::string FormatFileSize(std::int64_t size, const RegionalFormat& fmt);
std::string FormatFileDate(std::int32_t packed, const RegionalFormat& fmt);
inline std::string ChecksumText(std::uint32_t crc) {
    return std::to_string(crc);
}

}  // namespace vz
