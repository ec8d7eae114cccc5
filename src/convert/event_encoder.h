#ifndef CONVRT_CONVERT_EVENT_ENCODER_H_
#define CONVRT_CONVERT_EVENT_ENCODER_H_

#include "state/converter_state.h"
#include "stream/byte_stream.h"

namespace convrt {

/// The most bytes one frame can write: a marker, then for each channel seven
/// value events of two bytes and a key event.
inline constexpr int kMaxFrameBytes = 1 + kConvertedChannels * (7 * 2 + 1);

/// Writes what changed in a frame: nothing, an idle marker, or a frame record.
struct EventEncoder {
  /// Compares the eight values of channels 1 to 5 with the ones last written,
  /// writes the frame's bytes and updates `previous`, `key_previous` and
  /// `idle_frames`.
  static void encode(ConverterState& state, ByteWriter& output) { encode(state, output, 0x1F); }

  /// The same, when only the channels of `channels` (bit c − 1) can differ
  /// from what was last written: the others are neither compared nor copied.
  static void encode(ConverterState& state, ByteWriter& output, uint32_t channels);

  /// An unchanged frame: one more idle frame, and an idle marker for 31.
  static void count_unchanged(ConverterState& state, ByteWriter& output);
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_EVENT_ENCODER_H_
