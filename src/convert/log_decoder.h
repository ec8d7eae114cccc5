#ifndef CONVRT_CONVERT_LOG_DECODER_H_
#define CONVRT_CONVERT_LOG_DECODER_H_

#include <array>
#include <cstdint>

#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/frame_converter.h"
#include "format/gym_command.h"
#include "format/gym_command_sink.h"

namespace convrt::convert {

/// Turns the register log's commands into effects on the state: register
/// writes into the banks, key writes into the key table, and the frame step
/// at every frame end. Knows nothing of the header or of the log's end.
class LogDecoder {
 public:
  LogDecoder(ConverterState& state, base::ByteWriter& output)
      : state_(state), output_(output), banks_{state.bank0.data(), state.bank1.data()} {}

  /// Takes every command that starts before `limit` (each is whole there:
  /// `limit` is at least two bytes short of the bytes' end) and returns
  /// where the next one begins.
  const uint8_t* walk(const uint8_t* p, const uint8_t* limit);

  /// One command, such as one that two pieces of the log cut between them.
  void take(const format::GymCommand& command);

  /// A run of stream writes, all in one frame, as its commands one by one
  /// would be taken.
  void take_run(const format::StreamRun& run);

  /// The frame steps run so far.
  [[nodiscard]] uint64_t frames() const { return frames_.steps(); }

 private:
  /// Port 0's value, for either port: the key it makes stale.
  StaleSet key_written();
  /// A run of sample writes, and mode writes between them.
  const uint8_t* skip_samples(const uint8_t* p, const uint8_t* limit);

  ConverterState& state_;
  base::ByteWriter& output_;
  FrameConverter frames_;
  std::array<int16_t*, 2> banks_;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_DECODER_H_
