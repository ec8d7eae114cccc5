#ifndef CONVRT_CONVERT_EVENT_ENCODER_H_
#define CONVRT_CONVERT_EVENT_ENCODER_H_

#include <array>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/stale_set.h"
#include "format/event_codes.h"

namespace convrt::convert {

/// The most bytes one frame can write: a marker, then for each channel seven
/// value events of two bytes and a key event.
inline constexpr int kMaxFrameBytes = 1 + format::kConvertedChannels * (7 * 2 + 1);

/// The operand byte of every value of each kind but the key, indexed by the
/// value's low eight bits (which is all a period's operand holds; the other
/// values are below 256), so that writing an event computes nothing.
inline constexpr std::array<std::array<uint8_t, 256>, format::kEventKinds - 1> kOperands = [] {
  std::array<std::array<uint8_t, 256>, format::kEventKinds - 1> operands{};
  for (int kind = 0; kind < format::kEventKinds - 1; ++kind) {
    for (int value = 0; value < 256; ++value) {
      operands[kind][value] = operand(static_cast<format::EventKind>(kind), value);
    }
  }
  return operands;
}();

/// What an unchanged frame writes; the frame step writes the records.
struct EventEncoder {
  /// An unchanged frame: one more idle frame, and an idle marker for 31.
  static void count_unchanged(ConverterState& state, base::ByteWriter& output) {
    if (++state.idle_frames == format::kIdleRun) [[unlikely]] {
      output.put(format::kIdleMarker);
      state.idle_frames = 0;
    }
  }
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_EVENT_ENCODER_H_
