#ifndef CONVRT_CONVERT_STALE_SET_H_
#define CONVRT_CONVERT_STALE_SET_H_

#include <cstdint>

#include "state/converter_state.h"

namespace convrt {

/// What register writes have made stale since the last frame step: for each
/// converted channel, which of its derived values the step must look at
/// again. A channel's level and envelope (`kEnvelope`) come from its
/// algorithm and operator registers, its period (`kPeriod`) from its two
/// frequency registers, and a key write (`kKey`) changes its key alone.
/// Writes combine by union. A part names values the step derives together;
/// splitting a part into finer ones changes no user.
class StaleSet {
 public:
  enum Part : uint8_t { kEnvelope, kPeriod, kKey };
  static constexpr int kParts = 3;

  constexpr StaleSet() = default;
  /// One part of channel `c` (1 to 5).
  static constexpr StaleSet of(Part part, int c) { return StaleSet(1U << (part * kStride + c - 1)); }
  /// Every part of every converted channel: nothing has been derived yet.
  static constexpr StaleSet all() {
    StaleSet set;
    for (int part = 0; part < kParts; ++part) {
      set.bits_ |= kChannelBits << (part * kStride);
    }
    return set;
  }

  constexpr StaleSet& operator|=(StaleSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  [[nodiscard]] constexpr bool has(Part part, int c) const { return (channels(part) >> (c - 1) & 1) != 0; }
  /// The channels (bit c − 1) whose `part` is stale.
  [[nodiscard]] constexpr uint32_t channels(Part part) const {
    return bits_ >> (part * kStride) & kChannelBits;
  }
  /// The channels (bit c − 1) with any part stale.
  [[nodiscard]] constexpr uint32_t channels() const {
    return channels(kEnvelope) | channels(kPeriod) | channels(kKey);
  }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(StaleSet, StaleSet) = default;

 private:
  static constexpr int kStride = 8;
  static constexpr uint32_t kChannelBits = (1U << kConvertedChannels) - 1;
  constexpr explicit StaleSet(uint32_t bits) : bits_(bits) {}
  uint32_t bits_ = 0;
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_STALE_SET_H_
