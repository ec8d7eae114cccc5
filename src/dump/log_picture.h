#ifndef CONVRT_DUMP_LOG_PICTURE_H_
#define CONVRT_DUMP_LOG_PICTURE_H_

#include <array>
#include <cstdint>

#include "base/byte_source.h"
#include "dump/converted_log.h"
#include "dump/stream_picture.h"
#include "logs/read_options.h"

namespace convrt::dump {

/// Follows a log's commands and tells the picture where each part that the
/// stream leaves out plays, frame by frame: the FM channel left out keyed
/// on (channel 6 as FM: the DAC off), samples written with the DAC on, a
/// PSG tone or the noise at a volume above silence.
class LaneTracker : public format::GymCommandVisitor {
 public:
  /// `left_out` is the FM channel the stream leaves out.
  LaneTracker(StreamPicture& picture, int left_out) : picture_(picture), left_out_(left_out) {}
  void command(const format::GymCommand& command) override;
  /// The end of the log: what still plays ends at its last frame end.
  void end();

 private:
  void frame_end();
  /// Whether each lane plays at this moment.
  [[nodiscard]] std::array<bool, kLanes> now() const;

  StreamPicture& picture_;
  int left_out_;
  bool dac_on_ = false;
  bool left_out_on_ = false;                          ///< The channel left out keyed on.
  std::array<int, 4> psg_volume_ = {15, 15, 15, 15};  ///< Attenuation: 15 is silent.
  int psg_latched_ = 0;                               ///< The register the PSG's data bytes go to.
  std::array<bool, kLanes> in_frame_{};               ///< Played at some moment of this frame.
  std::array<bool, kLanes> playing_{};
  std::array<uint64_t, kLanes> since_{};
  uint64_t frame_ = 0;
};

/// Gathers the picture of a log: converted as it is read, in bounded memory,
/// the picture shows what its event stream of the channels chosen in the
/// picture's options holds, with grey lanes for what the stream leaves out
/// when the options ask for them. A fault of the log's data is thrown. The
/// picture is then ready to be written, after the caller has told the log's
/// warnings.
ConvertedLog gather_log(base::ByteSource& log, const logs::ReadOptions& read, StreamPicture& picture);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_LOG_PICTURE_H_
