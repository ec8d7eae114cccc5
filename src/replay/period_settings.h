#ifndef CONVRT_REPLAY_PERIOD_SETTINGS_H_
#define CONVRT_REPLAY_PERIOD_SETTINGS_H_

#include <array>
#include <cstdint>

#include "convert/period_calculator.h"

namespace convrt::replay {

/// The frequency registers that give a period: a frequency number and a
/// block, and how many halvings the period went through to fit ten bits.
struct PeriodSetting {
  int16_t fnum = 0;
  int8_t block = 0;
  int8_t halvings = -1;  ///< -1: no pair of registers gives this period.
  [[nodiscard]] constexpr bool exists() const { return halvings >= 0; }
};

inline constexpr int kPeriods = 1024;

namespace periods {

/// How far the chip's pitch of `fnum` at `block` lies from the pitch `period`
/// names, on a scale that only ranks the pairs of one period: the chip sounds
/// fnum × 2^(block − 1), the period names 111875 × 32 ÷ (period + 1), and a
/// halving raises the named pitch an octave.
constexpr int64_t pitch_distance(int fnum, int block, int period, int halvings) {
  const int64_t sounded = (int64_t{fnum} << (block - 1)) * (period + 1) << halvings;
  const int64_t named = int64_t{111875} * 32;
  return sounded > named ? sounded - named : named - sounded;
}

}  // namespace periods

/// For each period, the registers that set it: no halving where the formula
/// allows (a period that may have been halved sounds unhalved), else the
/// fewest; then the pitch nearest the one the period names. Blocks 1 and 2
/// share block 3's multiplier and are never chosen: block 3 sounds the
/// period as the pictures name it. Period 0 is block 0, frequency number 0.
inline constexpr std::array<PeriodSetting, kPeriods> kPeriodSettings = [] {
  std::array<PeriodSetting, kPeriods> settings{};
  settings[0] = {0, 0, 0};
  for (int block = 3; block <= 7; ++block) {
    for (int fnum = 1; fnum < 2048; ++fnum) {
      const int period = convert::PeriodCalculator::raw_period(fnum, block);
      if (period == 0) {
        continue;
      }
      // The halvings: the unhalved period halved until it fits ten bits.
      const int64_t f = base::round_half_even({int64_t{fnum} * convert::kBlockMultipliers[block], 32});
      int64_t unhalved = base::round_half_even({111875 - f, f});
      int halvings = 0;
      for (; unhalved > 1023; ++halvings) {
        unhalved = base::round_half_even({unhalved, 2});
      }
      PeriodSetting& best = settings[period];
      const bool better =
          !best.exists() || halvings < best.halvings ||
          (halvings == best.halvings && periods::pitch_distance(fnum, block, period, halvings) <
                                            periods::pitch_distance(best.fnum, best.block, period, halvings));
      if (better) {
        best = {static_cast<int16_t>(fnum), static_cast<int8_t>(block), static_cast<int8_t>(halvings)};
      }
    }
  }
  return settings;
}();

}  // namespace convrt::replay

#endif  // CONVRT_REPLAY_PERIOD_SETTINGS_H_
