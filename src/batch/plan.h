#ifndef CONVRT_BATCH_PLAN_H_
#define CONVRT_BATCH_PLAN_H_

#include <string>
#include <vector>

#include "batch/arguments.h"

namespace convrt::batch {

/// One log to convert and where its output goes.
struct Job {
  std::string input;     ///< As named or found; "-" is standard input.
  std::string output;    ///< "-" is standard output.
  std::string fault;     ///< Why it cannot be converted, found while planning (a folder that cannot be read).
  bool regular = false;  ///< A regular file when planned: no folder, and no pipe to wait for.
  bool fault_names_it = false;  ///< Whether `fault` is a whole message that names the input itself.
};

/// `name` with its last extension replaced by ".bin", or ".bin" added to a
/// name that has none: "song.vgz" gives "song.bin", "a.b/c" "a.b/c.bin".
std::string output_name(const std::string& name);

/// Whether a folder's file is a log by its name: .gym, .gymx, .vgm or .vgz,
/// in any case.
bool has_log_extension(const std::string& name);

/// The jobs of the command line, in order: FILEs as named, the logs of
/// folders (with -r) by name, each folder's entries sorted. Two inputs that
/// would write one output, and a FILE that is not a regular file (a device,
/// a FIFO, /dev/stdin) whose output would go beside it, without -o or -d,
/// are thrown as `base::UsageError`.
std::vector<Job> plan_jobs(const BatchArguments& line);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_PLAN_H_
