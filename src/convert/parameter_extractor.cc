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

/// The values of `N` combined operators: every divisor a constant.
template <int N>
void combine(const RegisterBank& bank, int k, const std::array<int, 4>& slots, ChannelParams& params) {
  int total_level = 0;
  int attack = 0;
  int decay1 = 0;
  int decay2 = 0;
  int sustain = 0;
  int release = 0;
  for (int i = 0; i < N; ++i) {
    const int r = slots[i] + k;
    total_level += 127 - (bank[0x40 + r] & 0x7F);
    attack += bank[0x50 + r];
    decay1 += bank[0x60 + r];
    decay2 += bank[0x70 + r];
    sustain += bank[0x80 + r] & 0xF0;
    release += bank[0x80 + r] & 0x0F;
  }
  params.level = static_cast<int16_t>(floor_int({total_level, 4 * N}));
  params.attack = static_cast<int16_t>(floor_int({attack, N}));
  params.decay1 = static_cast<int16_t>(floor_int({decay1, N}));
  params.decay2 = static_cast<int16_t>(floor_int({decay2, N}));
  params.sustain = static_cast<int16_t>(127 - floor_int({sustain, 2 * N}));
  // Twice the mean release rate, plus one: RR × 2 for one operator, the sum for
  // two, the sum ÷ 1.5 for three, the sum ÷ 2 for four.
  params.release = static_cast<int16_t>(floor_int({2 * release, N}) + 1);
}

}  // namespace

void ParameterExtractor::extract_channel(const RegisterBank& bank, int k, ChannelScratch& scratch,
                                         ChannelParams& params) {
  scratch.algorithm = static_cast<int16_t>(bank[0xB0 + k] & 7);
  if (scratch.algorithm == 6) {
    scratch.algorithm = 5;
  }
  const OperatorSet& set = kOperatorSets[scratch.algorithm];
  switch (set.count) {
    case 1:
      combine<1>(bank, k, set.slots, params);
      break;
    case 2:
      combine<2>(bank, k, set.slots, params);
      break;
    case 3:
      combine<3>(bank, k, set.slots, params);
      break;
    default:
      combine<4>(bank, k, set.slots, params);
      break;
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
