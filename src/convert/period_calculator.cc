/*
 * Computes each converted channel's period from its frequency registers, keeping the previous one
 * when they differ by less than 5.
 */
#include "convert/period_calculator.h"

namespace convrt::convert {

void PeriodCalculator::compute_periods(ConverterState& state) {
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    const int period = raw_period(bank_of(state, c), format::channel_in_port(c), state.scratch[c]);
    state.current[c].period = static_cast<int16_t>(smooth(period, state.previous[c].period));
  }
}

}  // namespace convrt::convert
