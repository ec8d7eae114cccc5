#include "convert/frame_converter.h"

#include "convert/event_encoder.h"
#include "convert/event_format.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

void FrameConverter::step(ConverterState& state, ByteWriter& output) {
  StaleSet stale = stale_;
  stale |= decay2_over_limit_;
  stale_ = StaleSet();
  if (stale.empty()) {
    EventEncoder::count_unchanged(state, output);
    return;
  }
  stale.for_each_channel([&](int c, uint32_t values) {
    const RegisterBank& bank = bank_of(state, c);
    const int k = channel_in_port(c);
    ChannelParams& current = state.current[c];
    if (values & 1U << static_cast<int>(EventKind::kPeriod)) {
      const int raw = PeriodCalculator::raw_period(bank, k, state.scratch[c]);
      current.period = static_cast<int16_t>(PeriodCalculator::smooth(raw, state.previous[c].period));
    }
    if ((values & StaleSet::kEnvelopeValues) == 0) {
      return;
    }
    if ((values & StaleSet::kEnvelopeValues) == StaleSet::kEnvelopeValues) {
      // All six, as after an algorithm write: the algorithm is read again.
      ParameterExtractor::extract_channel(bank, k, state.scratch[c], current);
    } else {
      for (const EventKind kind : kOperatorValues) {
        if (values & 1U << static_cast<int>(kind)) {
          current.*kValueFields[static_cast<int>(kind)] =
              ParameterExtractor::extract_value(kind, bank, k, state.scratch[c].algorithm);
        }
      }
    }
    if (values & 1U << static_cast<int>(EventKind::kDecay2)) {
      const StaleSet decay2 = StaleSet::of(EventKind::kDecay2, c);
      decay2_over_limit_.remove(decay2);
      if (current.decay2 > kDecay2Limit) {
        decay2_over_limit_ |= decay2;
      }
    }
  });
  EventEncoder::encode(state, output, stale);
}

}  // namespace convrt
