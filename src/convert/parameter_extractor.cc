#include "convert/parameter_extractor.h"

#include "convert/register_map.h"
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

/// A rate register as the frame step reads it: masked where the in-place mask
/// applies, so that a bank not yet masked gives the same values.
int rate(const RegisterBank& bank, int reg) { return is_masked_rate(reg) ? bank[reg] & 0x1F : bank[reg]; }

}  // namespace

void ParameterExtractor::extract_channel(const RegisterBank& bank, int k,
                                         ChannelScratch& scratch, ChannelParams& params) {
  scratch.algorithm = static_cast<int16_t>(bank[0xB0 + k] & 7);
  if (scratch.algorithm == 6) {
    scratch.algorithm = 5;
  }
  const OperatorSet& set = kOperatorSets[scratch.algorithm];
  int64_t total_level = 0;
  int64_t attack = 0;
  int64_t decay1 = 0;
  int64_t decay2 = 0;
  int64_t sustain = 0;
  int64_t release = 0;
  for (int i = 0; i < set.count; ++i) {
    const int r = set.slots[i] + k;
    total_level += 127 - (bank[0x40 + r] & 0x7F);
    attack += rate(bank, 0x50 + r);
    decay1 += rate(bank, 0x60 + r);
    decay2 += rate(bank, 0x70 + r);
    sustain += bank[0x80 + r] & 0xF0;
    release += bank[0x80 + r] & 0x0F;
  }
  const int64_t n = set.count;
  params.level = static_cast<int16_t>(floor_int({total_level, 4 * n}));
  params.attack = static_cast<int16_t>(floor_int({attack, n}));
  params.decay1 = static_cast<int16_t>(floor_int({decay1, n}));
  params.decay2 = static_cast<int16_t>(floor_int({decay2, n}));
  params.sustain = static_cast<int16_t>(127 - floor_int({sustain, 2 * n}));
  // Twice the mean release rate, plus one: RR × 2 for one operator, the sum for
  // two, the sum ÷ 1.5 for three, the sum ÷ 2 for four.
  params.release = static_cast<int16_t>(floor_int({2 * release, n}) + 1);
}

void ParameterExtractor::extract(ConverterState& state) {
  mask_rates(state.bank0);
  mask_rates(state.bank1);
  for (int c = 1; c <= kConvertedChannels; ++c) {
    extract_channel(bank_of(state, c), channel_in_port(c), state.scratch[c], state.current[c]);
  }
}

}  // namespace convrt
