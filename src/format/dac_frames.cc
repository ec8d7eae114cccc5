/*
 * Counts the frames in which the DAC was on at some moment and joins neighbouring ones into
 * stretches, of which the first few are kept for the warning's text. Commands must come in the
 * log's order, as a frame is only counted at its frame end.
 */
#include "format/dac_frames.h"

#include "base/text_format.h"
#include "format/ym2612.h"

namespace convrt::format {

void DacFrames::command(const GymCommand& command) {
  if (command.code == kWritePort0 && command.reg == kDacEnableRegister) {
    on_ = (command.value & 0x80) != 0;
    // Switching off does not clear this: a frame with the DAC on for only a part of it still
    // counts.
    in_frame_ = in_frame_ || on_;
    return;
  }
  if (command.code != kFrameEnd) {
    return;
  }
  ++frame_;
  if (in_frame_) {
    ++frames_;
    if (!last_frame_) {
      ++stretches_;
      if (kept_.size() < kKept) {
        kept_.push_back({frame_, frame_});
      }
    }
    // Past `kKept` stretches the last one kept is no longer the current one and must not grow.
    if (stretches_ <= kKept) {
      kept_.back().last = frame_;
    }
  }
  last_frame_ = in_frame_;
  // A DAC left on marks the next frame from its start, without a new write.
  in_frame_ = on_;
}

std::string sampled_channel6_warning(const DacFrames& dac, int place) {
  std::string text = "channel 6 played DAC samples, not FM, in ";
  text += dac.frames() == 1 ? "frame " : "frames ";
  for (size_t i = 0; i < dac.first_stretches().size(); ++i) {
    const DacFrames::Stretch& stretch = dac.first_stretches()[i];
    if (i > 0) {
      text += ", ";
    }
    text += std::to_string(stretch.first);
    if (stretch.last > stretch.first) {
      text += '-';
      text += std::to_string(stretch.last);
    }
  }
  if (dac.stretches() > dac.first_stretches().size()) {
    text += " and ";
    text += base::counted(dac.stretches() - dac.first_stretches().size(), "more stretch", "more stretches");
  }
  text += " (";
  text += base::counted(dac.frames(), "frame", "frames");
  text += "); the stream's channel ";
  text += std::to_string(place);
  text += " holds its FM registers there, which were not heard";
  return text;
}

}  // namespace convrt::format
