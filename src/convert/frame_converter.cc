#include "convert/frame_converter.h"

#include <bit>

#include "convert/event_encoder.h"
#include "convert/event_format.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

void FrameConverter::step(ConverterState& state, ByteWriter& output) {
  const uint32_t candidates = stale_.channels() | decay2_over_limit_;
  if (candidates == 0) {
    EventEncoder::count_unchanged(state, output);
    return;
  }
  const uint32_t derive =
      stale_.channels(StaleSet::kEnvelope) | stale_.channels(StaleSet::kPeriod) | decay2_over_limit_;
  for (uint32_t left = derive; left != 0; left &= left - 1) {
    const int c = std::countr_zero(left) + 1;
    const uint32_t bit = 1U << (c - 1);
    const RegisterBank& bank = bank_of(state, c);
    if (stale_.has(StaleSet::kEnvelope, c)) {
      ParameterExtractor::extract_channel(bank, channel_in_port(c), state.scratch[c], extracted_[c]);
      decay2_over_limit_ = (decay2_over_limit_ & ~bit) | (extracted_[c].decay2 > kDecay2Limit ? bit : 0);
    }
    if (stale_.has(StaleSet::kPeriod, c)) {
      raw_period_[c] =
          static_cast<int16_t>(PeriodCalculator::raw_period(bank, channel_in_port(c), state.scratch[c]));
    }
    ChannelParams& current = state.current[c];
    current = extracted_[c];
    current.period = static_cast<int16_t>(PeriodCalculator::smooth(raw_period_[c], state.previous[c].period));
  }
  stale_ = StaleSet();
  EventEncoder::encode(state, output, candidates);
}

}  // namespace convrt
