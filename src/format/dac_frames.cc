#include "format/dac_frames.h"

#include "format/ym2612.h"

namespace convrt::format {

void DacFrames::command(const GymCommand& command) {
  if (command.code == kWritePort0 && command.reg == kDacEnableRegister) {
    on_ = (command.value & 0x80) != 0;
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
    if (stretches_ <= kKept) {
      kept_.back().last = frame_;
    }
  }
  last_frame_ = in_frame_;
  in_frame_ = on_;
}

}  // namespace convrt::format
