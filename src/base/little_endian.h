#ifndef CONVRT_BASE_LITTLE_ENDIAN_H_
#define CONVRT_BASE_LITTLE_ENDIAN_H_

#include <cstdint>

namespace convrt::base {

/// Fields of the log formats' headers and commands, lowest byte first.
constexpr uint16_t le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

constexpr uint32_t le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_LITTLE_ENDIAN_H_
