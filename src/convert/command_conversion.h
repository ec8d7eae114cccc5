#ifndef CONVRT_CONVERT_COMMAND_CONVERSION_H_
#define CONVRT_CONVERT_COMMAND_CONVERSION_H_

#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "convert/log_decoder.h"
#include "format/gym_command.h"

namespace convrt::convert {

/// A conversion fed with GYM commands one at a time, for readers that hand
/// them over as they make them (a VGM's reader does): the preamble, then the
/// events of each frame end, exactly as `Conversion` writes them for the same
/// commands. It looks for no header: the commands come from a reader that
/// has applied the header rule, or from one that makes no header.
class CommandConversion {
 public:
  /// Writes the preamble into the block for `output`.
  explicit CommandConversion(base::ByteSink& output);

  /// One command as `format::GymCommandReader` reads it, the implicit frame
  /// end at the log's end included: a reader that makes whole commands
  /// hands over that frame end itself.
  void take(const format::GymCommand& command) { feed_.take(command); }
  /// Hands the sink every byte produced so far.
  void flush() { writer_.flush(); }

 private:
  base::ByteWriter writer_;
  ConverterState state_;
  LogDecoder::Feed feed_;
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_COMMAND_CONVERSION_H_
