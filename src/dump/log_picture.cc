/*
 * Turns a register log into a picture in one pass. The conversion sends its event stream through a
 * parser into a note collector, while the log's commands also reach a lane tracker that records
 * where the parts missing from the stream sound. The tracker gathers its state at each moment into
 * flags for the current frame and reports a lane once its run of frames stops. gather_log closes
 * both before it gives the picture its length.
 */
#include "dump/log_picture.h"

#include <algorithm>
#include <stdexcept>

#include "format/event_stream_reader.h"
#include "format/ym2612.h"

namespace convrt::dump {

namespace {

constexpr int kSilent = 15;
constexpr int kNoiseChannel = 3;

}  // namespace

std::array<bool, kLanes> LaneTracker::now() const {
  std::array<bool, kLanes> lanes{};
  lanes[static_cast<int>(Lane::kFmLeftOut)] = left_out_on_ && !(left_out_ == format::kChannels && dac_on_);
  lanes[static_cast<int>(Lane::kPsgTones)] =
      psg_volume_[0] < kSilent || psg_volume_[1] < kSilent || psg_volume_[2] < kSilent;
  lanes[static_cast<int>(Lane::kPsgNoise)] = psg_volume_[kNoiseChannel] < kSilent;
  return lanes;
}

void LaneTracker::command(const format::GymCommand& command) {
  switch (command.code) {
    case format::kFrameEnd:
      frame_end();
      return;
    case format::kWritePort0:
      if (command.reg == format::kKeyRegister) {
        if (const auto key = format::decode_key_write(command.value); key && key->channel == left_out_) {
          left_out_on_ = key->on;
        }
      } else if (command.reg == format::kDacEnableRegister) {
        dac_on_ = (command.value & 0x80) != 0;
      } else if (command.reg == format::kSampleRegister && dac_on_) {
        // Set for this frame alone, since now() does not report the DAC: a frame without a sample
        // write ends the lane.
        in_frame_[static_cast<int>(Lane::kDac)] = true;
      }
      break;
    case format::kWritePsg:
      // A latch byte (top bit set) names a channel's tone or volume and
      // holds its low bits; a data byte goes to the register last latched.
      if ((command.value & 0x80) != 0) {
        // 0x9F latches register 1, the volume of channel 0, and sets it to 15; odd registers are
        // volumes.
        psg_latched_ = (command.value >> 4) & 7;
      }
      if ((psg_latched_ & 1) != 0) {
        psg_volume_[psg_latched_ >> 1] = command.value & 0x0F;
      }
      break;
    default:
      return;
  }
  const std::array<bool, kLanes> lanes = now();
  for (int lane = 0; lane < kLanes; ++lane) {
    in_frame_[lane] = in_frame_[lane] || lanes[lane];
  }
}

void LaneTracker::frame_end() {
  for (int lane = 0; lane < kLanes; ++lane) {
    // A lane that plays in frames 3 and 4 opens with since_ 3 and is added as 3 to 5, the end
    // excluded.
    if (in_frame_[lane] != playing_[lane]) {
      if (playing_[lane]) {
        picture_.add_lane(static_cast<Lane>(lane), since_[lane], frame_);
      }
      playing_[lane] = in_frame_[lane];
      since_[lane] = frame_;
    }
  }
  ++frame_;
  // What still sounds counts in the next frame too, even when no command comes before its end.
  in_frame_ = now();
}

void LaneTracker::end() {
  for (int lane = 0; lane < kLanes; ++lane) {
    if (playing_[lane]) {
      picture_.add_lane(static_cast<Lane>(lane), since_[lane], frame_);
    }
  }
}

ConvertedLog gather_log(base::ByteSource& log, const logs::ReadOptions& read, StreamPicture& picture) {
  NoteTracker notes([&picture](const Note& note) { picture.add_note(note); });
  format::EventStreamParser stream(notes);
  LaneTracker lanes(picture, picture.options().channels.left_out());
  ConvertedLog converted = convert_whole_log(log, read, stream, &lanes, picture.options().channels);
  lanes.end();
  if (!stream.finish()) {
    throw std::logic_error("the conversion wrote a malformed stream: " + stream.error());
  }
  notes.end();
  picture.last(std::max(notes.frames(), converted.frame_ends));
  return converted;
}

}  // namespace convrt::dump
