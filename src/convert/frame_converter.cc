#include "convert/frame_converter.h"

#include "convert/event_encoder.h"
#include "convert/event_format.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

namespace {

constexpr uint32_t bit(EventKind kind) { return 1U << static_cast<int>(kind); }

}  // namespace

void FrameConverter::step_stale(ConverterState& state, ByteWriter& output) {
  const StaleSet stale = stale_;
  stale_ = StaleSet();
  // Derive the stale values and keep those that differ from the ones last
  // written: the encoder needs to look at nothing else.
  StaleSet differ;
  stale.for_each_channel([&](int c, uint32_t values) {
    const RegisterBank& bank = bank_of(state, c);
    const int k = channel_in_port(c);
    ChannelParams& current = state.current[c];
    const ChannelParams& previous = state.previous[c];
    uint32_t differs = 0;
    if (values & bit(EventKind::kPeriod)) {
      const int raw = PeriodCalculator::raw_period(bank, k, state.scratch[c]);
      current.period = static_cast<int16_t>(PeriodCalculator::smooth(raw, previous.period));
      differs |= current.period != previous.period ? bit(EventKind::kPeriod) : 0;
    }
    if (values & bit(EventKind::kKey)) {
      differs |= state.key[c] != state.key_previous[c] ? bit(EventKind::kKey) : 0;
    }
    if ((values & StaleSet::kEnvelopeValues) != 0) {
      if ((values & StaleSet::kEnvelopeValues) == StaleSet::kEnvelopeValues) {
        // All six, as after an algorithm write: the algorithm is read again.
        ParameterExtractor::extract_channel(bank, k, state.scratch[c], current);
      }
      for (const EventKind kind : kOperatorValues) {
        if (values & bit(kind)) {
          int16_t& value = current.*kValueFields[static_cast<int>(kind)];
          if ((values & StaleSet::kEnvelopeValues) != StaleSet::kEnvelopeValues) {
            value = ParameterExtractor::extract_value(kind, bank, k, state.scratch[c].algorithm);
          }
          differs |= value != previous.*kValueFields[static_cast<int>(kind)] ? bit(kind) : 0;
        }
      }
      if (values & bit(EventKind::kDecay2)) {
        stale_ |= StaleSet::of(EventKind::kDecay2, c).only_if(current.decay2 > kDecay2Limit);
      }
    }
    differ |= StaleSet::of_values(c, differs);
  });
  if (differ.empty()) {
    EventEncoder::count_unchanged(state, output);
    return;
  }
  EventEncoder::encode(state, output, differ);
}

}  // namespace convrt
