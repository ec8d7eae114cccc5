#include "convert/frame_converter.h"

#include <array>
#include <bit>
#include <utility>

#include "base/byte_writer.h"
#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"
#include "format/event_codes.h"

namespace convrt::convert {

namespace {

/// The most bytes one frame can write: a marker, then for each channel seven
/// value events of two bytes and a key event.
constexpr int kMaxFrameBytes = 1 + format::kConvertedChannels * (7 * 2 + 1);

/// The operand byte of every value of each kind but the key, indexed by the
/// value's low eight bits (which is all a period's operand holds; the other
/// values are below 256), so that writing an event computes nothing.
constexpr std::array<std::array<uint8_t, 256>, format::kEventKinds - 1> kOperands = [] {
  std::array<std::array<uint8_t, 256>, format::kEventKinds - 1> operands{};
  for (int kind = 0; kind < format::kEventKinds - 1; ++kind) {
    for (int value = 0; value < 256; ++value) {
      operands[kind][value] = operand(static_cast<format::EventKind>(kind), value);
    }
  }
  return operands;
}();

/// What the derivation of one stale value reads besides the state.
struct ValueStep {
  ConverterState& state;
  StaleSet stale;        ///< Every value stale at this step.
  StaleSet& stale_next;  ///< What the next step must derive again.
};

/// Derives value `Kind` of channel `C` and writes its event at `out` when it
/// differs from the one last written, which it then becomes; returns where
/// the next event goes. The bytes are written in any case (the room is
/// claimed) and only the pointer's step depends on the comparison, so that an
/// unchanged value costs no mispredicted branch.
template <int C, format::EventKind Kind>
uint8_t* derive(ValueStep& step, uint8_t* out) {
  ConverterState& state = step.state;
  if constexpr (Kind == format::EventKind::kKey) {
    const int16_t key = state.key[C];
    out[0] = format::key_code(C, key);
    const bool differs = key != state.key_previous[C];
    state.key_previous[C] = key;
    return out + (differs ? 1 : 0);
  } else {
    const RegisterBank& bank = bank_of(state, C);
    constexpr int k = format::channel_in_port(C);
    constexpr int field = static_cast<int>(Kind);
    int value = 0;
    if constexpr (Kind == format::EventKind::kPeriod) {
      const int raw = PeriodCalculator::raw_period(bank, k, state.scratch[C]);
      value = PeriodCalculator::smooth(raw, state.previous[C].period);
      out[0] = format::period_code(C, value);
      out[1] = static_cast<uint8_t>(value);  // the operand is the low eight bits
    } else {
      int algorithm = state.scratch[C].algorithm;
      // An algorithm write makes all six operator values stale, and the level
      // is derived first of them: the algorithm is read again there.
      if (Kind == format::EventKind::kLevel &&
          (step.stale.values(C) & StaleSet::kEnvelopeValues) == StaleSet::kEnvelopeValues) {
        algorithm = ParameterExtractor::read_algorithm(bank, k, state.scratch[C]);
      }
      value = ParameterExtractor::extract_value(Kind, bank, k, algorithm);
      // A decay2 above the limit changes this frame and the next ones, whose
      // steps must see it again; its event and its copy are limited.
      if (Kind == format::EventKind::kDecay2 && value > format::kDecay2Limit) {
        step.stale_next |= StaleSet::of(format::EventKind::kDecay2, C);
        value = format::kDecay2Limit;
      }
      out[0] = format::value_code(Kind, C);
      out[1] = kOperands[field][value];  // below 256, as every operator value
    }
    state.current[C].*kValueFields[field] = static_cast<int16_t>(value);
    int16_t& previous = state.previous[C].*kValueFields[field];
    const bool differs = value != previous;
    previous = static_cast<int16_t>(value);
    return out + (differs ? 2 : 0);
  }
}

/// Derives the stale values of channel `C`, `values` (bit `EventKind`), in
/// the order of the output, each value's code in place: a call through a
/// table would cost a mispredicted indirect branch per value. The period,
/// the level and the key are what most frames change; the five rates are
/// tested one by one only when one of them is stale.
template <int C>
uint8_t* derive_channel(ValueStep& step, uint32_t values, uint8_t* out) {
  using format::EventKind;
  const auto stale = [values](EventKind kind) { return (values & (1U << static_cast<int>(kind))) != 0; };
  if (stale(EventKind::kPeriod)) {
    out = derive<C, EventKind::kPeriod>(step, out);
  }
  if (stale(EventKind::kLevel)) {
    out = derive<C, EventKind::kLevel>(step, out);
  }
  constexpr uint32_t kRates = StaleSet::kEnvelopeValues & ~(1U << static_cast<int>(EventKind::kLevel));
  if ((values & kRates) != 0) [[unlikely]] {
    [&]<size_t... K>(std::index_sequence<K...> /*the rates' kinds, from the attack*/) {
      constexpr int kAttack = static_cast<int>(EventKind::kAttack);
      ((out = stale(static_cast<EventKind>(K + kAttack))
                  ? derive<C, static_cast<EventKind>(K + kAttack)>(step, out)
                  : out),
       ...);
    }
    (std::make_index_sequence<static_cast<size_t>(std::popcount(kRates))>());
  }
  if (stale(EventKind::kKey)) {
    out = derive<C, EventKind::kKey>(step, out);
  }
  return out;
}

}  // namespace

void FrameConverter::step_stale(ConverterState& state, base::ByteWriter& output) {
  ValueStep step{state, stale_, stale_};
  stale_ = StaleSet();
  // Each stale value is derived, compared and, when it differs, written in
  // one go, in the order of the output, after the marker's place.
  uint8_t* const marker = output.claim(kMaxFrameBytes);
  uint8_t* out = marker + 1;
  [&]<size_t... I>(std::index_sequence<I...> /*channels*/) {
    (
        [&] {
          constexpr int c = static_cast<int>(I) + 1;
          if (const uint32_t values = step.stale.values(c); values != 0) {
            out = derive_channel<c>(step, values, out);
          }
        }(),
        ...);
  }
  (std::make_index_sequence<format::kConvertedChannels>());
  // Nothing written and no decay2 above the limit: an unchanged frame, whose
  // claimed room is left uncommitted.
  if (out == marker + 1 && stale_.empty()) {
    count_unchanged(state, output);
    return;
  }
  *marker = static_cast<uint8_t>(format::kFrameMarker + state.idle_frames);
  state.idle_frames = 0;
  output.commit(out);
}

// Channel by channel, each a constant where its registers are found.
bool FrameConverter::periods_held(const ConverterState& state) const {
  return [&]<size_t... I>(std::index_sequence<I...> /*channels*/) {
    return ([&] {
      constexpr int c = static_cast<int>(I) + 1;
      if ((stale_.values(c) & (1U << static_cast<int>(format::EventKind::kPeriod))) == 0) {
        return true;
      }
      const int raw = kRawPeriods[PeriodCalculator::period_index(bank_of(state, c), format::channel_in_port(c))];
      const int previous = state.previous[c].period;
      return PeriodCalculator::smooth(raw, previous) == previous;
    }() && ...);
  }(std::make_index_sequence<format::kConvertedChannels>());
}

}  // namespace convrt::convert
