#ifndef CONVRT_CONVERT_FRAME_CONVERTER_H_
#define CONVRT_CONVERT_FRAME_CONVERTER_H_

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/stale_set.h"
#include "format/event_codes.h"

namespace convrt::convert {

/// The frame step, run at every frame end of the log: parameters, then
/// periods, then the record of what changed, or the count of an unchanged
/// frame.
///
/// Each value of a channel depends only on a few of its registers (and a
/// period also on the period last written), so the step derives and compares
/// only the values the decoder marked stale; every other value still equals
/// the one last written (a held period stays held). Two values stay stale
/// without a write: a `decay2` above the limit, which differs from the
/// written value at every frame, and a key the decoder switched on, which it
/// marks itself. A frame with nothing stale is unchanged at once, and so is
/// one whose only stale values are periods that stay held.
class FrameConverter {
 public:
  /// Marks what register writes made stale; the caller has already stored
  /// their values in the banks, masked as the frame step would mask them.
  void mark_written(StaleSet stale) { stale_ |= stale; }

  /// Most frames change nothing the log wrote: they only count.
  void step(ConverterState& state, base::ByteWriter& output) {
    ++steps_;
    if (stale_.empty() || (stale_.only_periods() && periods_held(state))) [[likely]] {
      stale_ = StaleSet();
      count_unchanged(state, output);
      return;
    }
    step_stale(state, output);
  }

  /// The steps run so far: the frames of the log.
  [[nodiscard]] uint64_t steps() const { return steps_; }

 private:
  /// An unchanged frame: one more idle frame, and an idle marker for 31.
  static void count_unchanged(ConverterState& state, base::ByteWriter& output) {
    if (++state.idle_frames == format::kIdleRun) [[unlikely]] {
      output.put(format::kIdleMarker);
      state.idle_frames = 0;
    }
  }
  void step_stale(ConverterState& state, base::ByteWriter& output);
  /// Do the stale periods all stay held at the ones last written? Drivers
  /// rewrite a note's frequency, or move it by a step too small to change
  /// the period, in most frames that write anything.
  [[nodiscard]] bool periods_held(const ConverterState& state) const;

  /// What the next step must derive again: what was written since the last
  /// one, and the `decay2` of channels whose extracted value is above the
  /// limit, which differs from the written one at every frame.
  StaleSet stale_ = StaleSet::all();
  uint64_t steps_ = 0;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_FRAME_CONVERTER_H_
