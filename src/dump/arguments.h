#ifndef CONVRT_DUMP_ARGUMENTS_H_
#define CONVRT_DUMP_ARGUMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/channel_choice.h"

namespace convrt::dump {

/// How FILE is read when the options settle it, not its first bytes.
enum class ReadAs : uint8_t { kLog, kStream };

/// What the inspector does with FILE.
enum class Mode : uint8_t { kListing, kSummary, kCheck, kSvg, kReplay, kWav, kLog, kRawLog, kHelp, kVersion };

/// A mode as the command line names it, and what it writes.
struct ModeName {
  Mode mode;
  std::string_view name;       ///< The option that asks for it; empty for the listing.
  char letter = 0;             ///< Its short form, if any.
  std::string_view extension;  ///< Of the file it writes; empty when it writes standard output.
  bool binary = false;         ///< What it writes is bytes, not text.
  bool out_first = false;      ///< Its older form names OUT before FILE, not after.
  std::string_view contents;   ///< What it writes, as a refusal names it: "a log".
};

/// The line read: one mode, FILE, where the mode writes, and the options,
/// each of which goes with the mode.
struct DumpArguments {
  Mode mode = Mode::kListing;
  std::string in;   ///< FILE; "-" is standard input.
  std::string out;  ///< Where a mode that writes a file writes it.
  bool force = false;
  std::optional<int> loops;
  std::optional<uint64_t> max_output;
  std::optional<uint64_t> max_frames;
  std::optional<int> width;
  std::optional<int> height;
  std::optional<uint64_t> from;  ///< In frames.
  std::optional<uint64_t> to;    ///< In frames.
  std::optional<ReadAs> read_as;
  std::optional<format::ChannelChoice> channels;  ///< The log's channels in the stream's five.
  bool kept = false;                              ///< --kept: a log's sound as its stream keeps it.
};

/// The name and output of `mode`.
const ModeName& mode_name(Mode mode);

/// Reads the arguments; a usage error is thrown as `base::UsageError`.
/// Options and FILE come in any order, and `--` ends the options (after it
/// even `--help` is a name). A mode that writes a file writes to `-o OUT`,
/// else beside FILE by FILE's name with the mode's extension; its older
/// form names both as operands.
DumpArguments parse_arguments(const std::vector<std::string>& args);

/// A time as `m:ss` or seconds, fractions allowed ("1:05.5", "65.5"), in
/// frames of 1/60 s, rounded to the nearest; nullopt when it is none.
std::optional<uint64_t> parse_time(const std::string& text);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_ARGUMENTS_H_
