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

/// Stores the low 16 bits of `value` at `bytes`, low byte first.
constexpr void put_le16(uint8_t* bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

/// Stores the low 32 bits of `value` at `bytes`, low byte first.
constexpr void put_le32(uint8_t* bytes, uint64_t value) {
  put_le16(bytes, static_cast<uint32_t>(value & 0xFFFF));
  put_le16(bytes + 2, static_cast<uint32_t>((value >> 16) & 0xFFFF));
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_LITTLE_ENDIAN_H_
