#ifndef CONVRT_FORMAT_DAC_FRAMES_H_
#define CONVRT_FORMAT_DAC_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "format/gym_command_tee.h"

namespace convrt::format {

/// The frames of a log in which channel 6 played samples, not FM: those in
/// which the DAC (the top bit of port 0's register 0x2B) was on, at the
/// frame's start or from a write in it. Frames are counted from 1, the n-th
/// ending at the log's n-th frame end; a frame that the end of the log cuts
/// is no frame. Holds a few stretches, and counts the rest.
class DacFrames : public GymCommandVisitor {
 public:
  /// Frames `first` to `last`, both included.
  struct Stretch {
    uint64_t first;
    uint64_t last;
    friend bool operator==(const Stretch&, const Stretch&) = default;
  };
  /// The stretches kept; later ones are only counted.
  static constexpr size_t kKept = 8;

  void command(const GymCommand& command) override;

  /// Every frame with the DAC on.
  [[nodiscard]] uint64_t frames() const { return frames_; }
  /// Every stretch of such frames in a row.
  [[nodiscard]] uint64_t stretches() const { return stretches_; }
  /// The first `kKept` of them.
  [[nodiscard]] const std::vector<Stretch>& first_stretches() const { return kept_; }

 private:
  bool on_ = false;        ///< The DAC now.
  bool in_frame_ = false;  ///< On at some moment of this frame.
  bool last_frame_ = false;
  uint64_t frame_ = 0;  ///< Frames ended.
  uint64_t frames_ = 0;
  uint64_t stretches_ = 0;
  std::vector<Stretch> kept_;
};

/// The warning for a log whose channel 6, chosen for the stream's channel
/// `place`, played samples: "channel 6 played DAC samples, not FM, in frames
/// 2-340, 400-512 (768 frames); ...", the first stretches named.
std::string sampled_channel6_warning(const DacFrames& dac, int place);

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_DAC_FRAMES_H_
