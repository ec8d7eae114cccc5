#ifndef CONVRT_CONVERT_LOG_FEED_H_
#define CONVRT_CONVERT_LOG_FEED_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_decoder.h"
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
  void write(const uint8_t* data, size_t size) override { pieces_.write(data, size); }
  /// The next command of a log that is handed over as commands.
  void command(const uint8_t* bytes, size_t size) { decoder_.take(format::command_of(bytes, size)); }
  /// The next commands of such a log, a run of stream writes.
  void stream_run(const format::StreamRun& run) { decoder_.take_run(run); }
  /// The log has ended: the command it cut, or the implicit frame end.
  void finish() { pieces_.finish(); }

  /// The frame steps run so far.
  [[nodiscard]] uint64_t frames() const { return decoder_.frames(); }

 private:
  LogDecoder decoder_;
  format::GymCommandPieces<LogDecoder> pieces_;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_FEED_H_
