#ifndef CONVRT_BATCH_CONVERT_FILE_H_
#define CONVRT_BATCH_CONVERT_FILE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/plan.h"
#include "files/output_lock.h"
#include "files/result_file.h"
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
  format::ChannelChoice channels;      ///< The log's channels in the stream's five.
  std::optional<uint64_t> max_output;  ///< Else the default, in proportion to each log.
  std::optional<uint64_t> max_frames;  ///< Else the default.
};

enum class Outcome : uint8_t { kConverted, kPassedOver, kFailed };

/// An output made in full and left ready to be put in its place, with the
/// lock of the file it replaces, if any.
struct ReadyOutput {
  std::optional<files::OutputLock> lock;
  std::unique_ptr<files::ResultFile> result;
};

/// How one file went, and its messages, each a line naming the file. A
/// converted file's output may still wait in `ready` to be put in place with
/// others (`place_outputs`), which may yet fail it.
struct FileReport {
  Outcome outcome = Outcome::kFailed;
  std::string messages;
  std::unique_ptr<ReadyOutput> ready;
  uint64_t bytes_out = 0;
};

/// What one worker keeps from file to file: the output folder it made last,
/// which needs no second look.
struct WorkerMemory {
  std::string folder_made;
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
/// The output may be left ready (`FileReport::ready`) for `place_outputs`.
FileReport convert_file(const Job& job, const Settings& settings, WorkerMemory& memory,
                        logs::MemoryBudget* budget = nullptr);

/// Puts the outputs the reports hold ready in their places, made durable
/// first all together (`files::ResultBatch`); a report whose output cannot
/// be placed becomes that failure.
void place_outputs(const std::vector<Job>& jobs, std::vector<std::pair<size_t, FileReport>>& reports);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_CONVERT_FILE_H_
