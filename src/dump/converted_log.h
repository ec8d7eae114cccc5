#ifndef CONVRT_DUMP_CONVERTED_LOG_H_
#define CONVRT_DUMP_CONVERTED_LOG_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "format/channel_choice.h"
#include "format/gym_command_sink.h"
#include "format/gym_command_tee.h"
#include "logs/read_options.h"

namespace convrt::dump {

/// What reading a log told besides its stream.
struct ConvertedLog {
  std::vector<std::string> warnings;  ///< A VGM's, each once with its count.
  std::vector<std::string> tags;      ///< Song or title, game, author; not yet made safe.
  uint64_t frame_ends = 0;            ///< The implicit last one included.
  std::string kind;                   ///< "GYM log", "GYMX log", "VGM log", with ", gzipped".
};

/// A reader of a log's commands beside the conversion: the bytes of a GYM
/// log, or the commands a VGM becomes.
class LogReader : public base::ByteSink, public format::GymCommandSink {};

/// Converts a log of any kind as it is read, in bounded memory: `stream` gets
/// the event stream that convrt makes of the log's commands (those that
/// `--raw-log` writes) with the writes of the `channels` chosen moved to
/// their places, as `convrt-batch --channels` converts it. `commands`, if
/// given, sees each command as the converter reads it, and `reader` reads
/// them too, both before any write is moved. When channel 6 is
/// chosen and played samples, a warning names the frames. A fault of the
/// log's data is thrown.
ConvertedLog convert_whole_log(base::ByteSource& log, const logs::ReadOptions& options,
                               base::ByteSink& stream, format::GymCommandVisitor* commands,
                               const format::ChannelChoice& channels = {}, LogReader* reader = nullptr);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_CONVERTED_LOG_H_
