#ifndef CONVRT_CONVERT_REGISTER_MAP_H_
#define CONVRT_CONVERT_REGISTER_MAP_H_

#include <array>
#include <cstdint>

namespace convrt {

/// What a write to one register of a port touches, so that the decoder can
/// keep the bank as the frame step would leave it and the frame step can
/// re-derive only what changed.
struct RegisterEffect {
  uint32_t mask;  ///< 0x1F for the rate registers the frame step masks in place.
  /// Bit c − 1: the level and envelope of channel c depend on the register;
  /// bit c − 1 + `kFrequencyShift`: its period does. (Bit c − 1 +
  /// `kKeyShift` marks a key write to channel c; the decoder sets it.)
  uint32_t stale;
};
inline constexpr int kFrequencyShift = 8;
inline constexpr int kKeyShift = 16;

/// The channels (bit c − 1) that any of the stale bits name.
constexpr uint32_t stale_channels(uint32_t stale) {
  return (stale | stale >> kFrequencyShift | stale >> kKeyShift) & 0x1F;
}

/// Is `reg` one of the rate registers kept to five bits: every 0x60 to 0x6F,
/// and 0x50 + i + k for i = 0, 4, ..., 40 and k = 0 to 2 (so not the
/// second-decay registers of slot +12, 0x7C to 0x7E)?
constexpr bool is_masked_rate(int reg) {
  if (reg >= 0x60 && reg <= 0x6F) {
    return true;
  }
  return reg >= 0x50 && reg <= 0x50 + 40 + 2 && (reg & 3) != 3;
}

/// The effects of the 256 registers of port `port` (0 or 1).
constexpr std::array<RegisterEffect, 256> make_register_effects(int port) {
  std::array<RegisterEffect, 256> effects{};
  for (int reg = 0; reg < 256; ++reg) {
    RegisterEffect& effect = effects[reg];
    effect.mask = is_masked_rate(reg) ? 0x1F : 0xFF;
    const int k = reg & 3;
    const int channel = port * 3 + k + 1;
    if (k == 3 || channel > 5) {
      continue;
    }
    const uint32_t bit = 1U << (channel - 1);
    if ((reg >= 0x40 && reg <= 0x8F) || (reg >= 0xB0 && reg <= 0xB2)) {
      effect.stale = bit;
    } else if ((reg >= 0xA0 && reg <= 0xA2) || (reg >= 0xA4 && reg <= 0xA6)) {
      effect.stale = bit << kFrequencyShift;
    }
  }
  return effects;
}

inline constexpr std::array<std::array<RegisterEffect, 256>, 2> kRegisterEffects = {make_register_effects(0),
                                                                                    make_register_effects(1)};

}  // namespace convrt

#endif  // CONVRT_CONVERT_REGISTER_MAP_H_
