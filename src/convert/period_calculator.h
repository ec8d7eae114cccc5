#ifndef CONVRT_CONVERT_PERIOD_CALCULATOR_H_
#define CONVRT_CONVERT_PERIOD_CALCULATOR_H_

#include <array>
#include <cstdint>

#include "state/converter_state.h"

namespace convrt {

/// The multiplier that replaces each block 0 to 7. Blocks 1 to 3 all give 4,
/// and block 0 gives 0, which makes the period 0.
inline constexpr std::array<int16_t, 8> kBlockMultipliers = {0, 4, 4, 4, 8, 16, 32, 64};

/// A new period within this distance below it of the last written one is
/// replaced by the last written one.
inline constexpr int kPeriodHold = 5;

/// Turns each channel's frequency number and block into a 10-bit tone period.
struct PeriodCalculator {
  /// Writes `fnum`, `block` (as its multiplier) and `current.period` of
  /// channels 1 to 5, smoothed against `previous.period`.
  static void compute_periods(ConverterState& state);

  /// Reads channel-in-port `k`'s frequency registers into `scratch` (`fnum`,
  /// and `block` as its multiplier) and returns its period before smoothing.
  static int frequency(const RegisterBank& bank, int k, ChannelScratch& scratch);

  /// The period of a frequency number (0 to 2047) and block (0 to 7), before
  /// smoothing: 0, or 26 to 1016.
  static int raw_period(int fnum, int block);

  /// Holds `period` at `previous` when they differ by less than 5.
  static constexpr int smooth(int period, int previous) {
    return previous - kPeriodHold < period && period < previous + kPeriodHold ? previous : period;
  }
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_PERIOD_CALCULATOR_H_
