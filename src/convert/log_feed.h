#ifndef CONVRT_CONVERT_LOG_FEED_H_
#define CONVRT_CONVERT_LOG_FEED_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_decoder.h"
#include "format/frame_bound.h"
#include "format/gym_command.h"
#include "format/gym_command_pieces.h"

namespace convrt::convert {

/// The decoding of a log handed over as bytes, in pieces of any size as they
/// come: the header rule, the commands cut between two pieces, and the end
/// rule around the decoder, which walks each piece where it lies. A log read
/// into commands (a VGM) hands them over as commands instead.
class LogFeed : public base::ByteSink {
 public:
  LogFeed(ConverterState& state, base::ByteWriter& output) : decoder_(state, output), pieces_(decoder_) {}
  LogFeed(const LogFeed&) = delete;
  LogFeed& operator=(const LogFeed&) = delete;

  /// The next bytes of the log.
  void write(const uint8_t* data, size_t size) override {
    if (most_frames_ == 0) [[likely]] {
      pieces_.write(data, size);
      return;
    }
    write_bounded(data, size);
  }
  /// From now on the log's frame ends, in the bytes written, are bounded by
  /// `most` (0 for none): the first past it is refused with
  /// `format::FrameBoundPassed`.
  void bound_frames(uint64_t most) { most_frames_ = most; }
  /// The next command of a log that is handed over as commands.
  void command(const uint8_t* bytes, size_t size) { decoder_.take(format::command_of(bytes, size)); }
  /// The next commands of such a log, a run of stream writes.
  void stream_run(const format::StreamRun& run) { decoder_.take_run(run); }
  /// The log has ended: the command it cut, or the implicit frame end.
  void finish() { pieces_.finish(); }

  /// The frame steps run so far.
  [[nodiscard]] uint64_t frames() const { return decoder_.frames(); }

 private:
  /// `write`, and then the check of the bound on the frames: the decoder
  /// counts them as it walks, and only a piece that passes the bound is
  /// walked again to find where.
  void write_bounded(const uint8_t* data, size_t size) {
    const uint64_t before = decoder_.frames();
    const size_t lead = pieces_.lead(data, size);
    pieces_.write(data, size);
    if (decoder_.frames() > most_frames_) [[unlikely]] {
      uint64_t frames = before;
      size_t at = lead;
      for (; at < size; at += format::kGymCommandShapes[data[at]].length) {
        if (data[at] == format::kFrameEnd && ++frames > most_frames_) {
          break;
        }
      }
      throw format::FrameBoundPassed(written_ + std::min(at, size));
    }
    written_ += size;
  }

  LogDecoder decoder_;
  format::GymCommandPieces<LogDecoder> pieces_;
  uint64_t most_frames_ = 0;
  uint64_t written_ = 0;  ///< The bytes written so far, while the frames are bounded.
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_FEED_H_
