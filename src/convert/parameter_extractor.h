#ifndef CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
#define CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_

#include <array>

#include "state/converter_state.h"

namespace convrt {

/// Which operator slots (register offsets +0, +4, +8, +12) an algorithm's
/// level and envelope are taken from, and how many there are.
struct OperatorSet {
  int count;
  std::array<int, 4> slots;
};

/// Indexed by algorithm 0 to 7. Algorithm 4 combines slots +4 and +12 (not
/// +8), and 6 is converted as 5.
inline constexpr std::array<OperatorSet, 8> kOperatorSets = {{
    {1, {12}},
    {1, {12}},
    {1, {12}},
    {1, {12}},
    {2, {4, 12}},
    {3, {4, 8, 12}},
    {3, {4, 8, 12}},
    {4, {0, 4, 8, 12}},
}};

/// Reduces the four operators of channels 1 to 5 to one level and one set of
/// envelope values, from the register banks alone.
struct ParameterExtractor {
  /// Masks the rate registers in place in both banks, then writes `algorithm`
  /// and the level and envelope fields of `current` for channels 1 to 5.
  static void extract(ConverterState& state);

  /// The rate registers are kept to 5 bits in place: every 0x60 to 0x6F, and
  /// 0x50 + i + k for i = 0, 4, ..., 40 and k = 0 to 2. The bound stops at 40,
  /// so the second-decay registers of slot +12 (0x7C to 0x7E) keep all 8 bits.
  static void mask_rates(RegisterBank& bank);

  /// The values of one channel whose rate registers are already masked.
  static void extract_channel(const RegisterBank& bank, int k, ChannelScratch& scratch,
                              ChannelParams& params);
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_PARAMETER_EXTRACTOR_H_
