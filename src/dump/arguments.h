#ifndef CONVRT_DUMP_ARGUMENTS_H_
#define CONVRT_DUMP_ARGUMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/channel_choice.h"

namespace convrt::dump {

/// How FILE is read when the options settle it, not its first bytes.
enum class ReadAs : uint8_t { kLog, kStream };

/// The command line: one mode at most, its operands, the options, and `--`
/// ending the options (after it even `--help` is a name). Each option is
/// checked alone here; whether it goes with the mode is the program's
/// business.
struct DumpArguments {
  std::string mode;  ///< Empty for the listing.
  std::vector<std::string> operands;
  std::optional<int> loops;
  std::optional<uint64_t> max_output;
  std::optional<uint64_t> max_frames;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<uint64_t> from;  ///< In frames.
  std::optional<uint64_t> to;    ///< In frames.
  std::optional<ReadAs> read_as;
  std::optional<format::ChannelChoice> channels;  ///< The log's channels in the stream's five.
  /// The options given, by name, for the program's checks of what goes with what.
  std::vector<std::string> options;
};

/// Reads the arguments; a usage error is thrown as `base::UsageError`.
DumpArguments parse_arguments(const std::vector<std::string>& args);

/// A time as `m:ss` or seconds, fractions allowed ("1:05.5", "65.5"), in
/// frames of 1/60 s, rounded to the nearest; nullopt when it is none.
std::optional<uint64_t> parse_time(const std::string& text);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_ARGUMENTS_H_
