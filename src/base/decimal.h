#ifndef CONVRT_BASE_DECIMAL_H_
#define CONVRT_BASE_DECIMAL_H_

#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>

namespace convrt::base {

/// A whole number from `low` to `high` written in decimal digits alone (no
/// sign, no blank), as the programs' options take them; nullopt otherwise,
/// also for one too large for 64 bits.
constexpr std::optional<uint64_t> parse_decimal(std::string_view text, uint64_t low = 0,
                                                uint64_t high = UINT64_MAX) {
  if (text.empty()) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') {
      return std::nullopt;
    }
    const auto d = static_cast<uint64_t>(digit - '0');
    if (value > (UINT64_MAX - d) / 10) {
      return std::nullopt;
    }
    value = value * 10 + d;
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

/// The same for a small number, from `low` to `high` (both at least 0).
constexpr std::optional<int> parse_decimal_int(std::string_view text, int low, int high) {
  assert(low >= 0 && low <= high);
  const std::optional<uint64_t> n =
      parse_decimal(text, static_cast<uint64_t>(low), static_cast<uint64_t>(high));
  return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_DECIMAL_H_
