#ifndef CONVRT_BATCH_CONVERT_FILE_H_
#define CONVRT_BATCH_CONVERT_FILE_H_

#include <cstdint>
#include <optional>
#include <string>

#include "batch/plan.h"
#include "format/channel_choice.h"
#include "logs/memory_budget.h"

namespace convrt::batch {

/// What the command line asks of every file.
struct Settings {
  bool keep_existing = false;
  bool verbose = false;
  bool quiet = false;
  bool make_folders = false;  ///< Whether an output's folder is made when missing (-d).
  int loops = 0;
  format::ChannelChoice channels;  ///< The log's channels in the stream's five.
  std::optional<uint64_t> max_output;  ///< Else the default, in proportion to each log.
  std::optional<uint64_t> max_frames;  ///< Else the default.
};

enum class Outcome : uint8_t { kConverted, kPassedOver, kFailed };

/// How one file went, and its messages, each a line naming the file.
struct FileReport {
  Outcome outcome = Outcome::kFailed;
  std::string messages;
};

/// The program's name at the head of every message.
inline constexpr const char* kProgram = "convrt-batch";

/// One message line: "convrt-batch: FILE: text", made safe to print and
/// ended by a line break.
std::string message_line(const std::string& file, const std::string& text);

/// Converts one log to its output, in one pass and without an intermediate
/// file: the converter's decoding of the commands `convrt-dump --raw-log`
/// writes. The output is made in full before it is put in place; nothing is
/// written for a log that is refused. Its sample banks count against
/// `budget`, when given.
FileReport convert_file(const Job& job, const Settings& settings, logs::MemoryBudget* budget = nullptr);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_CONVERT_FILE_H_
