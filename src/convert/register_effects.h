#ifndef CONVRT_CONVERT_REGISTER_EFFECTS_H_
#define CONVRT_CONVERT_REGISTER_EFFECTS_H_

#include <array>
#include <cstdint>

#include "convert/converter_state.h"
#include "convert/stale_set.h"

namespace convrt::convert {

/// What a write to one register of a port does, so that the decoder can keep
/// the bank as the frame step would leave it and the frame step can derive
/// again only what the write touched.
struct RegisterEffect {
  uint8_t mask;    ///< 0x1F for the rate registers the frame step masks in place.
  StaleSet stale;  ///< Empty for a register no converted channel reads.
};

/// Is `reg` one of the rate registers kept to five bits: every 0x60 to 0x6F,
/// and 0x50 + i + k for i = 0, 4, ..., 40 and k = 0 to 2 (so not the
/// second-decay registers of slot +12, 0x7C to 0x7E)?
constexpr bool is_masked_rate(int reg) {
  if (reg >= 0x60 && reg <= 0x6F) {
    return true;
  }
  return reg >= 0x50 && reg <= 0x50 + 40 + 2 && (reg & 3) != 3;
}

/// The effects of the 256 registers of `port` (0 or 1). The key register is
/// the decoder's own business: its effect depends on the value.
constexpr std::array<RegisterEffect, 256> make_register_effects(int port) {
  std::array<RegisterEffect, 256> effects{};
  for (int reg = 0; reg < 256; ++reg) {
    RegisterEffect& effect = effects[reg];
    effect.mask = is_masked_rate(reg) ? 0x1F : 0xFF;
    const int k = reg & 3;
    if (k == 3 || format::channel_of(port, k) > format::kConvertedChannels) {
      continue;
    }
    const int c = format::channel_of(port, k);
    switch (reg & 0xF0) {
      case 0x40:
        effect.stale = StaleSet::of(format::EventKind::kLevel, c);
        break;
      case 0x50:
        effect.stale = StaleSet::of(format::EventKind::kAttack, c);
        break;
      case 0x60:
        effect.stale = StaleSet::of(format::EventKind::kDecay1, c);
        break;
      case 0x70:
        effect.stale = StaleSet::of(format::EventKind::kDecay2, c);
        break;
      case 0x80:
        effect.stale = StaleSet::of(format::EventKind::kSustain, c);
        effect.stale |= StaleSet::of(format::EventKind::kRelease, c);
        break;
      case 0xA0:
        if ((reg & 0x0F) <= 6) {  // 0xA0 to 0xA2 and 0xA4 to 0xA6
          effect.stale = StaleSet::of(format::EventKind::kPeriod, c);
        }
        break;
      case 0xB0:
        if (reg <= 0xB2) {  // the algorithm: every operator value
          effect.stale = StaleSet::envelope(c);
        }
        break;
      default:
        break;
    }
  }
  return effects;
}

inline constexpr std::array<std::array<RegisterEffect, 256>, 2> kRegisterEffects = {make_register_effects(0),
                                                                                    make_register_effects(1)};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_REGISTER_EFFECTS_H_
