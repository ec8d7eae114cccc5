#ifndef CONVRT_CONVERT_FRAME_CONVERTER_H_
#define CONVRT_CONVERT_FRAME_CONVERTER_H_

#include <array>
#include <cstdint>

#include "convert/stale_set.h"
#include "state/converter_state.h"
#include "stream/byte_stream.h"

namespace convrt {

/// The frame step, run at every frame end of the log: parameters, then
/// periods, then the events of what changed.
///
/// A channel's level and envelope depend only on its own registers, and its
/// period only on its frequency registers and its last written period. So
/// the step keeps each channel's derived values from the last frame and
/// derives again only the parts the decoder marked stale. A channel with
/// nothing stale and its `decay2` within the limit has every value equal to
/// the one last written (a held period stays held), so it is neither derived
/// nor compared; a frame with no such channel is unchanged at once, and a
/// channel with only its key stale needs only its key compared.
class FrameConverter {
 public:
  /// Marks what register writes made stale; the caller has already stored
  /// their values in the banks, masked as the frame step would mask them.
  void mark_written(StaleSet stale) { stale_ |= stale; }

  void step(ConverterState& state, ByteWriter& output);

 private:
  StaleSet stale_ = StaleSet::all();
  /// Channels (bit c − 1) whose extracted `decay2` is above the limit: they
  /// differ from the written value at every frame.
  uint32_t decay2_over_limit_ = 0;
  std::array<ChannelParams, kConvertedChannels + 1> extracted_{};  ///< Without period.
  std::array<int16_t, kConvertedChannels + 1> raw_period_{};       ///< Before smoothing.
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_FRAME_CONVERTER_H_
