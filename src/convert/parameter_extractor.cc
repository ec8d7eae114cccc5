#include "convert/parameter_extractor.h"

#include "convert/register_effects.h"
#include "state/numeric.h"

namespace convrt {

void ParameterExtractor::mask_rates(RegisterBank& bank) {
  for (int reg = 0; reg < 256; ++reg) {
    if (is_masked_rate(reg)) {
      bank[reg] &= 0x1F;
    }
  }
}

namespace {

/// One value of `N` combined operators: every divisor a constant.
template <int N>
int combine(EventKind kind, const RegisterBank& bank, int k, const std::array<int, 4>& slots) {
  int sum = 0;
  for (int i = 0; i < N; ++i) {
    const int r = slots[i] + k;
    switch (kind) {
      case EventKind::kLevel:
        sum += 127 - (bank[0x40 + r] & 0x7F);
        break;
      case EventKind::kAttack:
        sum += bank[0x50 + r];
        break;
      case EventKind::kDecay1:
        sum += bank[0x60 + r];
        break;
      case EventKind::kDecay2:
        sum += bank[0x70 + r];
        break;
      case EventKind::kSustain:
        sum += bank[0x80 + r] & 0xF0;
        break;
      default:  // release
        sum += bank[0x80 + r] & 0x0F;
        break;
    }
  }
  switch (kind) {
    case EventKind::kLevel:
      return static_cast<int>(floor_int({sum, 4 * N}));
    case EventKind::kSustain:
      return static_cast<int>(127 - floor_int({sum, 2 * N}));
    case EventKind::kRelease:
      // Twice the mean release rate, plus one: RR × 2 for one operator, the
      // sum for two, the sum ÷ 1.5 for three, the sum ÷ 2 for four.
      return static_cast<int>(floor_int({2 * sum, N}) + 1);
    default:  // the floored mean of the rates
      return static_cast<int>(floor_int({sum, N}));
  }
}

}  // namespace

int16_t ParameterExtractor::extract_value(EventKind kind, const RegisterBank& bank, int k, int algorithm) {
  const OperatorSet& set = kOperatorSets[algorithm];
  switch (set.count) {
    case 1:
      return static_cast<int16_t>(combine<1>(kind, bank, k, set.slots));
    case 2:
      return static_cast<int16_t>(combine<2>(kind, bank, k, set.slots));
    case 3:
      return static_cast<int16_t>(combine<3>(kind, bank, k, set.slots));
    default:
      return static_cast<int16_t>(combine<4>(kind, bank, k, set.slots));
  }
}

int16_t ParameterExtractor::read_algorithm(const RegisterBank& bank, int k, ChannelScratch& scratch) {
  scratch.algorithm = static_cast<int16_t>(bank[0xB0 + k] & 7);
  if (scratch.algorithm == 6) {
    scratch.algorithm = 5;
  }
  return scratch.algorithm;
}

void ParameterExtractor::extract_channel(const RegisterBank& bank, int k, ChannelScratch& scratch,
                                         ChannelParams& params) {
  const int algorithm = read_algorithm(bank, k, scratch);
  for (const EventKind kind : kOperatorValues) {
    params.*kValueFields[static_cast<int>(kind)] = extract_value(kind, bank, k, algorithm);
  }
}

void ParameterExtractor::extract(ConverterState& state) {
  mask_rates(state.bank0);
  mask_rates(state.bank1);
  for (int c = 1; c <= kConvertedChannels; ++c) {
    extract_channel(bank_of(state, c), channel_in_port(c), state.scratch[c], state.current[c]);
  }
}

}  // namespace convrt
