#ifndef CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
#define CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_

#include <array>

#include "base/rounding.h"
#include "convert/converter_state.h"
#include "format/event_codes.h"

namespace convrt::convert {

/// Which operator slots (register offsets +0, +4, +8, +12) an algorithm's
/// level and envelope are taken from, and how many there are.
struct OperatorSet {
  int count;
  std::array<int, 4> slots;
};

/// Indexed by algorithm 0 to 7. Algorithm 4 combines slots +4 and +12 (not
/// +8), and 6 is converted as 5.
inline constexpr std::array<OperatorSet, 8> kOperatorSets = {{
    {1, {12}},
    {1, {12}},
    {1, {12}},
    {1, {12}},
    {2, {4, 12}},
    {3, {4, 8, 12}},
    {3, {4, 8, 12}},
    {4, {0, 4, 8, 12}},
}};

/// Reduces the four operators of channels 1 to 5 to one level and one set of
/// envelope values, from the register banks alone.
struct ParameterExtractor {
  /// Channel-in-port `k`'s algorithm, 6 read as 5, also kept in `scratch`.
  static int16_t read_algorithm(const RegisterBank& bank, int k, ChannelScratch& scratch);

  /// One operator value (`kind` from level to release) of channel-in-port
  /// `k` under `algorithm` (0 to 7, as `read_algorithm` gives it).
  static int16_t extract_value(format::EventKind kind, const RegisterBank& bank, int k, int algorithm);
};

// Defined here so that where the kind is a constant its switches fold away.
namespace extraction {

/// One value of `N` combined operators: every divisor a constant.
template <int N>
inline int combine(format::EventKind kind, const RegisterBank& bank, int k, const std::array<int, 4>& slots) {
  int sum = 0;
  for (int i = 0; i < N; ++i) {
    const int r = slots[i] + k;
    switch (kind) {
      case format::EventKind::kLevel:
        sum += 127 - (bank[0x40 + r] & 0x7F);
        break;
      case format::EventKind::kAttack:
        sum += bank[0x50 + r];
        break;
      case format::EventKind::kDecay1:
        sum += bank[0x60 + r];
        break;
      case format::EventKind::kDecay2:
        sum += bank[0x70 + r];
        break;
      case format::EventKind::kSustain:
        sum += bank[0x80 + r] & 0xF0;
        break;
      default:  // release
        sum += bank[0x80 + r] & 0x0F;
        break;
    }
  }
  switch (kind) {
    case format::EventKind::kLevel:
      return static_cast<int>(base::floor_int({sum, 4 * N}));
    case format::EventKind::kSustain:
      return static_cast<int>(127 - base::floor_int({sum, 2 * N}));
    case format::EventKind::kRelease:
      // Twice the mean release rate, plus one: RR × 2 for one operator, the
      // sum for two, the sum ÷ 1.5 for three, the sum ÷ 2 for four.
      return static_cast<int>(base::floor_int({2 * sum, N}) + 1);
    default:  // the floored mean of the rates
      return static_cast<int>(base::floor_int({sum, N}));
  }
}

}  // namespace extraction

inline int16_t ParameterExtractor::extract_value(format::EventKind kind, const RegisterBank& bank, int k,
                                                 int algorithm) {
  const OperatorSet& set = kOperatorSets[algorithm];
  switch (set.count) {
    case 1:
      return static_cast<int16_t>(extraction::combine<1>(kind, bank, k, set.slots));
    case 2:
      return static_cast<int16_t>(extraction::combine<2>(kind, bank, k, set.slots));
    case 3:
      return static_cast<int16_t>(extraction::combine<3>(kind, bank, k, set.slots));
    default:
      return static_cast<int16_t>(extraction::combine<4>(kind, bank, k, set.slots));
  }
}

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
