#ifndef CONVRT_CONVERT_FRAME_CONVERTER_H_
#define CONVRT_CONVERT_FRAME_CONVERTER_H_

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/event_encoder.h"
#include "convert/stale_set.h"

namespace convrt::convert {

/// The frame step, run at every frame end of the log: parameters, then
/// periods, then the events of what changed.
///
/// Each value of a channel depends only on a few of its registers (and a
/// period also on the period last written), so the step derives and compares
/// only the values the decoder marked stale; every other value still equals
/// the one last written (a held period stays held). Two values stay stale
/// without a write: a `decay2` above the limit, which differs from the
/// written value at every frame, and a key the decoder switched on, which it
/// marks itself. A frame with nothing stale is unchanged at once.
class FrameConverter {
 public:
  /// Marks what register writes made stale; the caller has already stored
  /// their values in the banks, masked as the frame step would mask them.
  void mark_written(StaleSet stale) { stale_ |= stale; }

  /// Most frames change nothing the log wrote: they only count.
  void step(ConverterState& state, base::ByteWriter& output) {
    if (stale_.empty()) [[likely]] {
      EventEncoder::count_unchanged(state, output);
      return;
    }
    step_stale(state, output);
  }

 private:
  void step_stale(ConverterState& state, base::ByteWriter& output);

  /// What the next step must derive again: what was written since the last
  /// one, and the `decay2` of channels whose extracted value is above the
  /// limit, which differs from the written one at every frame.
  StaleSet stale_ = StaleSet::all();
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_FRAME_CONVERTER_H_
