#ifndef CONVRT_BASE_TEXT_FORMAT_H_
#define CONVRT_BASE_TEXT_FORMAT_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace convrt::base {

/// Two upper-case hexadecimal digits: "0A".
inline std::string hex_byte(int byte) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

/// A value in hexadecimal with at least two digits: "0x0A", "0x1F4".
inline std::string hex(uint64_t value) {
  // By hand: listings name millions of values.
  constexpr const char* kDigits = "0123456789ABCDEF";
  char text[20];
  char* end = text + sizeof text;
  char* at = end;
  do {
    *--at = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || end - at < 2);
  *--at = 'x';
  *--at = '0';
  return std::string(at, end);
}

/// A version held as binary-coded decimal, major above the low byte:
/// 0x171 is "1.71".
inline std::string bcd_version(uint32_t version) {
  char text[16];
  std::snprintf(text, sizeof text, "%X.%02X", version >> 8, version & 0xFF);
  return text;
}

/// A count and its noun, in the singular for one: "1 write", "2 writes".
inline std::string counted(uint64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

inline constexpr uint64_t kFramesPerSecond = 60;

/// The time `frames` of 1/60 s take, as minutes, seconds and hundredths,
/// rounded down: "1:05.50".
inline std::string duration(uint64_t frames) {
  const uint64_t hundredths =
      frames / kFramesPerSecond * 100 + frames % kFramesPerSecond * 100 / kFramesPerSecond;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_TEXT_FORMAT_H_
