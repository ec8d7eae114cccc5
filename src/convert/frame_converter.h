#ifndef CONVRT_CONVERT_FRAME_CONVERTER_H_
#define CONVRT_CONVERT_FRAME_CONVERTER_H_

#include <array>
#include <cstdint>

#include "convert/register_map.h"
#include "input/byte_stream.h"
#include "state/converter_state.h"

namespace convrt {

/// The frame step, run at every frame end of the log: parameters, then
/// periods, then the events of what changed.
///
/// A channel's level and envelope depend only on its own registers, and its
/// period only on its frequency registers and its last written period. So
/// the step keeps each channel's derived values from the last frame and
/// derives again only those whose registers the decoder reported written.
/// A channel with nothing written since the last frame step and its `decay2`
/// within the limit has every value equal to the one last written (a held
/// period stays held), so it is neither derived nor compared; a frame with no
/// other channel is unchanged at once, and a channel with only a key write
/// needs only its key compared.
/// `full_step` is the same step derived from scratch, the definition the
/// incremental one is tested against.
class FrameConverter {
 public:
  /// Reports writes to registers, whose values the caller has already stored
  /// in the banks: the `RegisterEffect::stale` bits of all of them.
  void note(uint32_t stale) { stale_ |= stale; }

  void step(ConverterState& state, ByteWriter& output);

  /// Extract, compute periods and encode, all derived from the banks anew.
  static void full_step(ConverterState& state, ByteWriter& output);

 private:
  static constexpr uint32_t kAllChannels = (1U << kConvertedChannels) - 1;
  uint32_t stale_ = kAllChannels | kAllChannels << kFrequencyShift | kAllChannels << kKeyShift;
  /// Channels whose extracted `decay2` is above the limit: they differ from
  /// the written value at every frame.
  uint32_t decay2_over_limit_ = 0;
  std::array<ChannelParams, kConvertedChannels + 1> extracted_{};  ///< Without period.
  std::array<int16_t, kConvertedChannels + 1> raw_period_{};       ///< Before smoothing.
};

}  // namespace convrt

#endif  // CONVRT_CONVERT_FRAME_CONVERTER_H_
