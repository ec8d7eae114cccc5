#ifndef CONVRT_CONVERT_PERIOD_CALCULATOR_H_
#define CONVRT_CONVERT_PERIOD_CALCULATOR_H_

#include <array>
#include <cassert>
#include <cstdint>

#include "base/rounding.h"
#include "convert/converter_state.h"

namespace convrt::convert {

/// The multiplier that replaces each block 0 to 7. Blocks 1 to 3 all give 4,
/// and block 0 gives 0, which makes the period 0.
inline constexpr std::array<int16_t, 8> kBlockMultipliers = {0, 4, 4, 4, 8, 16, 32, 64};

/// A new period that differs from the last written one by less than this is
/// replaced by the last written one.
inline constexpr int kPeriodHold = 5;

/// Turns each channel's frequency number and block into a 10-bit tone period.
struct PeriodCalculator {
  /// Reads channel-in-port `k`'s frequency registers into `scratch` (`fnum`,
  /// and `block` as its multiplier) and returns its period before smoothing.
  static int raw_period(const RegisterBank& bank, int k, ChannelScratch& scratch);

  /// Where channel-in-port `k`'s period before smoothing is in `kRawPeriods`:
  /// the block and the frequency number side by side, `fnum` the low eleven
  /// bits, the block the three above.
  static int period_index(const RegisterBank& bank, int k) {
    return (bank[0xA4 + k] & 0x3F) << 8 | bank[0xA0 + k];
  }

  /// The period of a frequency number (0 to 2047) and block (0 to 7), before
  /// smoothing: 0, or 26 to 1016.
  static constexpr int raw_period(int fnum, int block) {
    assert(fnum >= 0 && fnum <= 2047 && block >= 0 && block <= 7);
    const int64_t f = base::round_half_even({int64_t{fnum} * kBlockMultipliers[block], 32});
    if (f == 0) {
      return 0;
    }
    // The rounding applies to the quotient minus one: (111875 − F) ÷ F.
    int64_t p = base::round_half_even({111875 - f, f});
    while (p > 1023) {
      p = base::round_half_even({p, 2});
    }
    return static_cast<int>(p);
  }

  /// Holds `period` at `previous` when they differ by less than 5: the
  /// difference plus 4 is then 0 to 8, and any other is 9 or more unsigned,
  /// so one comparison decides and no branch is needed.
  static constexpr int smooth(int period, int previous) {
    return static_cast<unsigned>(period - previous + kPeriodHold - 1) < 2 * kPeriodHold - 1 ? previous
                                                                                            : period;
  }
};

/// The period before smoothing of every pair of frequency registers, indexed
/// by (B[0xA4 + k] AND 0x3F) × 256 + B[0xA0 + k]: the block and the high bits
/// of `fnum`, then its low byte.
inline constexpr std::array<int16_t, 1 << 14> kRawPeriods = [] {
  std::array<int16_t, 1 << 14> periods{};
  for (int index = 0; index < (1 << 14); ++index) {
    periods[index] = static_cast<int16_t>(PeriodCalculator::raw_period(index & 0x7FF, index >> 11));
  }
  return periods;
}();

inline int PeriodCalculator::raw_period(const RegisterBank& bank, int k, ChannelScratch& scratch) {
  const int index = period_index(bank, k);
  scratch.fnum = static_cast<int16_t>(index & 0x7FF);
  scratch.block = kBlockMultipliers[index >> 11];
  return kRawPeriods[index];
}

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_PERIOD_CALCULATOR_H_
