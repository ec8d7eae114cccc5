#include "convert/period_calculator.h"

#include "state/numeric.h"

namespace convrt {

int PeriodCalculator::raw_period(int fnum, int block) {
  const int64_t f = round_half_even({int64_t{fnum} * kBlockMultipliers[block], 32});
  if (f == 0) {
    return 0;
  }
  // The rounding applies to the quotient minus one: (111875 − F) ÷ F.
  int64_t p = round_half_even({111875 - f, f});
  while (p > 1023) {
    p = round_half_even({p, 2});
  }
  return static_cast<int>(p);
}

int PeriodCalculator::frequency(const RegisterBank& bank, int k, ChannelScratch& scratch) {
  const int block = (bank[0xA4 + k] & 0x38) >> 3;
  scratch.fnum = static_cast<int16_t>((bank[0xA4 + k] & 7) * 256 + bank[0xA0 + k]);
  scratch.block = kBlockMultipliers[block];
  return raw_period(scratch.fnum, block);
}

void PeriodCalculator::compute_periods(ConverterState& state) {
  for (int c = 1; c <= kConvertedChannels; ++c) {
    const int period = frequency(bank_of(state, c), channel_in_port(c), state.scratch[c]);
    state.current[c].period = static_cast<int16_t>(smooth(period, state.previous[c].period));
  }
}

}  // namespace convrt
