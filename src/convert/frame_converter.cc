#include "convert/frame_converter.h"

#include "convert/event_encoder.h"
#include "convert/event_format.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

void FrameConverter::full_step(ConverterState& state, ByteWriter& output) {
  ParameterExtractor::extract(state);
  PeriodCalculator::compute_periods(state);
  EventEncoder::encode(state, output);
}

void FrameConverter::refresh(ConverterState& state) {
  for (int c = 1; c <= kConvertedChannels; ++c) {
    const auto bit = static_cast<uint16_t>(1U << (c - 1));
    if ((stale_ & bit) != 0) {
      ParameterExtractor::extract_channel(bank_of(state, c), channel_in_port(c), state.scratch[c],
                                          extracted_[c]);
    }
    if ((stale_ & bit << kFrequencyShift) != 0) {
      raw_period_[c] = static_cast<int16_t>(
          PeriodCalculator::frequency(bank_of(state, c), channel_in_port(c), state.scratch[c]));
    }
  }
  stale_ = 0;
  decay2_over_limit_ = false;
  for (int c = 1; c <= kConvertedChannels; ++c) {
    decay2_over_limit_ |= extracted_[c].decay2 > kDecay2Limit;
  }
}

void FrameConverter::step(ConverterState& state, ByteWriter& output) {
  if (stale_ == 0 && !decay2_over_limit_) {
    EventEncoder::count_unchanged(state, output);
    return;
  }
  refresh(state);
  for (int c = 1; c <= kConvertedChannels; ++c) {
    ChannelParams& current = state.current[c];
    current = extracted_[c];
    current.period = static_cast<int16_t>(PeriodCalculator::smooth(raw_period_[c], state.previous[c].period));
  }
  EventEncoder::encode(state, output);
}

}  // namespace convrt
