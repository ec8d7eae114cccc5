#ifndef CONVRT_CONVERT_STALE_SET_H_
#define CONVRT_CONVERT_STALE_SET_H_

#include <bit>
#include <cassert>
#include <cstdint>

#include "convert/converter_state.h"
#include "format/event_codes.h"

namespace convrt::convert {

/// What register writes have made stale since the last frame step: for each
/// converted channel, which of its eight values (an `EventKind` each) the
/// step must derive and compare again. Writes combine by union. The bits run
/// channel by channel and, within a channel, in the order the events are
/// written, so walking them from the lowest is the order of the output.
class StaleSet {
 public:
  constexpr StaleSet() = default;
  /// Value `kind` of channel `c` (1 to 5).
  static constexpr StaleSet of(format::EventKind kind, int c) {
    assert(static_cast<int>(kind) < kStride);
    return StaleSet(uint64_t{1} << bit_of(c, static_cast<int>(kind)));
  }
  /// The values of channel `c` in `values`, bit `EventKind`.
  static constexpr StaleSet of_values(int c, uint32_t values) {
    assert(values < 1U << kStride);
    return StaleSet(uint64_t{values} << bit_of(c, 0));
  }
  /// The six values that come from channel `c`'s operators.
  static constexpr StaleSet envelope(int c) { return of_values(c, kEnvelopeValues); }
  /// Every value of every converted channel: nothing has been derived yet.
  static constexpr StaleSet all() {
    return StaleSet((uint64_t{1} << (format::kConvertedChannels * kStride)) - 1);
  }

  constexpr StaleSet& operator|=(StaleSet other) {
    bits_ |= other.bits_;
    return *this;
  }
  /// The values of channel `c`, bit `EventKind`.
  [[nodiscard]] constexpr uint32_t values(int c) const {
    return static_cast<uint32_t>(bits_ >> bit_of(c, 0)) & ((1U << kStride) - 1);
  }
  [[nodiscard]] constexpr bool empty() const { return bits_ == 0; }
  /// Whether nothing but periods is stale.
  [[nodiscard]] constexpr bool only_periods() const { return (bits_ & ~kPeriods) == 0; }
  /// The lowest channel with a stale value; the set must not be empty.
  [[nodiscard]] constexpr int first_channel() const {
    assert(!empty());
    return std::countr_zero(bits_) / kStride + 1;
  }
  /// The set without the values of channel `c`.
  [[nodiscard]] constexpr StaleSet without_channel(int c) const {
    return StaleSet(bits_ & ~(uint64_t{(1U << kStride) - 1} << bit_of(c, 0)));
  }
  friend constexpr bool operator==(StaleSet, StaleSet) = default;

  /// The bits of `values` for the six operator values, level to release.
  static constexpr uint32_t kEnvelopeValues = 0x7E;

 private:
  static constexpr int kStride = format::kEventKinds;
  static constexpr int bit_of(int c, int kind) {
    assert(c >= 1 && c <= format::kConvertedChannels);
    return (c - 1) * kStride + kind;
  }
  static constexpr uint64_t kPeriods = [] {
    uint64_t bits = 0;
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      bits |= uint64_t{1} << ((c - 1) * kStride + static_cast<int>(format::EventKind::kPeriod));
    }
    return bits;
  }();
  constexpr explicit StaleSet(uint64_t bits) : bits_(bits) {}
  uint64_t bits_ = 0;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_STALE_SET_H_
