#ifndef CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
#define CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_

#include <array>
#include <cassert>
#include <cstdint>

#include "base/rounding.h"
#include "convert/converter_state.h"
#include "format/event_codes.h"

namespace convrt::convert {

/// The algorithm each value of the algorithm bits is converted as: 6 as 5.
inline constexpr std::array<int16_t, 8> kConvertedAlgorithms = {0, 1, 2, 3, 4, 5, 5, 7};

/// Reduces the four operators of channels 1 to 5 to one level and one set of
/// envelope values, from the register banks alone.
struct ParameterExtractor {
  /// Channel-in-port `k`'s algorithm, 6 read as 5, also kept in `scratch`.
  static int16_t read_algorithm(const RegisterBank& bank, int k, ChannelScratch& scratch) {
    scratch.algorithm = kConvertedAlgorithms[bank[0xB0 + k] & 7];
    return scratch.algorithm;
  }

  /// One operator value (`kind` from level to release) of channel-in-port
  /// `k` under `algorithm` (0 to 7, as `read_algorithm` gives it).
  static int16_t extract_value(format::EventKind kind, const RegisterBank& bank, int k, int algorithm);

  /// The same for a kind known where it is called, from the channel's
  /// registers (`bank` + `k`): no branch on the kind nor on the algorithm.
  template <format::EventKind Kind>
  static int16_t extract_value(const int16_t* registers, int algorithm);
};

namespace extraction {

/// n ÷ d rounded down (`base::floor_int`) as one multiplication, for every
/// sum a value can have (below 4096) and every divisor it is taken by (1 to
/// 16).
inline constexpr int kReciprocalShift = 20;
inline constexpr std::array<uint32_t, 17> kReciprocals = [] {
  std::array<uint32_t, 17> reciprocals{};
  for (uint32_t d = 1; d <= 16; ++d) {
    reciprocals[d] = ((uint32_t{1} << kReciprocalShift) + d - 1) / d;
  }
  return reciprocals;
}();
constexpr int floor_divide(int n, int d) {
  return static_cast<int>((static_cast<uint32_t>(n) * kReciprocals[d]) >> kReciprocalShift);
}
static_assert([] {
  for (int d = 1; d <= 16; ++d) {
    for (int n = 0; n < 4096; ++n) {
      if (floor_divide(n, d) != base::floor_int({n, d})) {
        return false;
      }
    }
  }
  return true;
}());

/// The first register of each kind's four slots, and what of its byte counts.
constexpr int first_register(format::EventKind kind) {
  switch (kind) {
    case format::EventKind::kLevel:
      return 0x40;
    case format::EventKind::kAttack:
      return 0x50;
    case format::EventKind::kDecay1:
      return 0x60;
    case format::EventKind::kDecay2:
      return 0x70;
    default:  // sustain and release share their registers
      return 0x80;
  }
}
constexpr int field(format::EventKind kind, int byte) {
  switch (kind) {
    case format::EventKind::kLevel:
      return 127 - (byte & 0x7F);
    case format::EventKind::kSustain:
      return byte & 0xF0;
    case format::EventKind::kRelease:
      return byte & 0x0F;
    default:  // the rates, as the bank holds them
      return byte;
  }
}

/// The value of kind `Kind` of the sum of the fields of `N` operators.
template <format::EventKind Kind, int N>
constexpr int16_t value_of_sum(int sum) {
  switch (Kind) {
    case format::EventKind::kLevel:
      return static_cast<int16_t>(floor_divide(sum, 4 * N));
    case format::EventKind::kSustain:
      return static_cast<int16_t>(127 - floor_divide(sum, 2 * N));
    case format::EventKind::kRelease:
      // Twice the mean release rate, plus one: RR × 2 for one operator, the
      // sum for two, the sum ÷ 1.5 for three, the sum ÷ 2 for four.
      return static_cast<int16_t>(floor_divide(2 * sum, N) + 1);
    default:  // the floored mean of the rates
      return static_cast<int16_t>(floor_divide(sum, N));
  }
}

}  // namespace extraction

// An algorithm's level and envelope are taken from some of its operator
// slots (register offsets +0, +4, +8, +12, slots 0 to 3): slot 3 alone for
// algorithms 0 to 3, slots 1 and 3 for 4 (not 2), 1 to 3 for 5 and for 6
// (converted as 5), all four for 7. One case for each, so that the sum and
// its divisor are known where they are computed: the algorithm of a channel
// seldom changes, and its branch is predicted.
template <format::EventKind Kind>
inline int16_t ParameterExtractor::extract_value(const int16_t* registers, int algorithm) {
  using extraction::field;
  using extraction::value_of_sum;
  assert(algorithm >= 0 && algorithm <= 7);
  const int16_t* const slots = registers + extraction::first_register(Kind);
  const auto slot = [slots](int i) { return field(Kind, slots[4 * i]); };
  switch (algorithm) {
    case 0:
    case 1:
    case 2:
    case 3:
      return value_of_sum<Kind, 1>(slot(3));
    case 4:
      return value_of_sum<Kind, 2>(slot(1) + slot(3));
    case 5:
    case 6:
      return value_of_sum<Kind, 3>(slot(1) + slot(2) + slot(3));
    default:
      return value_of_sum<Kind, 4>(slot(0) + slot(1) + slot(2) + slot(3));
  }
}

inline int16_t ParameterExtractor::extract_value(format::EventKind kind, const RegisterBank& bank, int k,
                                                 int algorithm) {
  assert(k >= 0 && k <= 2);
  const int16_t* const registers = bank.data() + k;
  switch (kind) {
    case format::EventKind::kLevel:
      return extract_value<format::EventKind::kLevel>(registers, algorithm);
    case format::EventKind::kAttack:
      return extract_value<format::EventKind::kAttack>(registers, algorithm);
    case format::EventKind::kDecay1:
      return extract_value<format::EventKind::kDecay1>(registers, algorithm);
    case format::EventKind::kDecay2:
      return extract_value<format::EventKind::kDecay2>(registers, algorithm);
    case format::EventKind::kSustain:
      return extract_value<format::EventKind::kSustain>(registers, algorithm);
    default:
      return extract_value<format::EventKind::kRelease>(registers, algorithm);
  }
}

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
