#include "convert/frame_converter.h"

#include <bit>

#include "convert/event_encoder.h"
#include "convert/event_format.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"

namespace convrt {

namespace {

constexpr uint32_t bit(EventKind kind) { return 1U << static_cast<int>(kind); }

/// Derives the stale `values` (bits by `EventKind`) of channel `C` and
/// returns those that differ from the ones last written, with `decay2`
/// limited; `changed` is set when any differs as derived. The channel is a
/// template argument so that its bank and registers are fixed addresses.
template <int C>
uint32_t derive(ConverterState& state, uint32_t values, StaleSet& stale_next, bool& changed) {
  if (values == 0) {
    return 0;
  }
  const RegisterBank& bank = bank_of(state, C);
  constexpr int k = channel_in_port(C);
  ChannelParams& current = state.current[C];
  const ChannelParams& previous = state.previous[C];
  uint32_t differs = 0;
  if (values & bit(EventKind::kPeriod)) {
    const int raw = PeriodCalculator::raw_period(bank, k, state.scratch[C]);
    current.period = static_cast<int16_t>(PeriodCalculator::smooth(raw, previous.period));
    differs |= current.period != previous.period ? bit(EventKind::kPeriod) : 0;
  }
  if (values & bit(EventKind::kKey)) {
    differs |= state.key[C] != state.key_previous[C] ? bit(EventKind::kKey) : 0;
  }
  const uint32_t envelope = values & StaleSet::kEnvelopeValues;
  if (envelope != 0) {
    // All six after an algorithm write: the algorithm is read again.
    const int algorithm = envelope == StaleSet::kEnvelopeValues
                              ? ParameterExtractor::read_algorithm(bank, k, state.scratch[C])
                              : state.scratch[C].algorithm;
    for (uint32_t left = envelope; left != 0; left &= left - 1) {
      const auto kind = static_cast<EventKind>(std::countr_zero(left));
      int16_t& value = current.*kValueFields[static_cast<int>(kind)];
      value = ParameterExtractor::extract_value(kind, bank, k, algorithm);
      differs |= value != previous.*kValueFields[static_cast<int>(kind)] ? bit(kind) : 0;
    }
    // A decay2 above the limit changes this frame and the next ones, whose
    // steps must see it again; its event and its copy are limited.
    if ((envelope & bit(EventKind::kDecay2)) && current.decay2 > kDecay2Limit) {
      stale_next |= StaleSet::of(EventKind::kDecay2, C);
      changed = true;
      current.decay2 = kDecay2Limit;
      differs &= ~bit(EventKind::kDecay2);
      differs |= current.decay2 != previous.decay2 ? bit(EventKind::kDecay2) : 0;
    }
  }
  changed |= differs != 0;
  return differs;
}

}  // namespace

void FrameConverter::step_stale(ConverterState& state, ByteWriter& output) {
  const StaleSet stale = stale_;
  stale_ = StaleSet();
  // Derive the stale values and keep those that differ from the ones last
  // written: the encoder needs to look at nothing else.
  bool changed = false;
  StaleSet events;
  events |= StaleSet::of_values(1, derive<1>(state, stale.values(1), stale_, changed));
  events |= StaleSet::of_values(2, derive<2>(state, stale.values(2), stale_, changed));
  events |= StaleSet::of_values(3, derive<3>(state, stale.values(3), stale_, changed));
  events |= StaleSet::of_values(4, derive<4>(state, stale.values(4), stale_, changed));
  events |= StaleSet::of_values(5, derive<5>(state, stale.values(5), stale_, changed));
  static_assert(kConvertedChannels == 5);
  if (!changed) {
    EventEncoder::count_unchanged(state, output);
    return;
  }
  EventEncoder::write_record(state, output, events);
}

}  // namespace convrt
