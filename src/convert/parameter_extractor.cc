#include "convert/parameter_extractor.h"

#include "base/rounding.h"
#include "convert/register_effects.h"

namespace convrt::convert {

void ParameterExtractor::mask_rates(RegisterBank& bank) {
  for (int reg = 0; reg < 256; ++reg) {
    if (is_masked_rate(reg)) {
      bank[reg] &= 0x1F;
    }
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
  for (const format::EventKind kind : format::kOperatorValues) {
    params.*kValueFields[static_cast<int>(kind)] = extract_value(kind, bank, k, algorithm);
  }
}

void ParameterExtractor::extract(ConverterState& state) {
  mask_rates(state.bank0);
  mask_rates(state.bank1);
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    extract_channel(bank_of(state, c), format::channel_in_port(c), state.scratch[c], state.current[c]);
  }
}

}  // namespace convrt::convert
