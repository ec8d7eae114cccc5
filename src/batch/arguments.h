#ifndef CONVRT_BATCH_ARGUMENTS_H_
#define CONVRT_BATCH_ARGUMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/channel_choice.h"

namespace convrt::batch {

/// The command line of the batch converter.
struct BatchArguments {
  std::vector<std::string> files;
  std::optional<std::string> out;      ///< -o: the output of the one FILE; "-" is standard output.
  std::optional<std::string> folder;   ///< -d: where the outputs go.
  bool recursive = false;              ///< -r: folders are walked.
  bool keep_existing = false;          ///< -n: existing outputs are left alone.
  bool verbose = false;                ///< -v
  bool quiet = false;                  ///< -q: no warnings.
  bool force = false;                  ///< -f: a stream is written to a terminal too.
  int jobs = 0;                        ///< -j: files at once; 0 for the number of cores.
  int loops = 0;                       ///< --loops: a VGM's loop played again.
  format::ChannelChoice channels;      ///< --channels: the log's channels in the stream's five.
  std::optional<uint64_t> max_output;  ///< --max-output: bytes of GYM commands a log may make.
  std::optional<uint64_t> max_frames;  ///< --max-frames: frames a log may last.
  bool help = false;
  bool version = false;
};

/// The most files converted at once: each result in the making, and those
/// made and not yet in place, may need their temporary file watched, to be
/// removed at a stop signal (`run_batch` keeps to the room there is).
inline constexpr int kMostJobs = 64;

/// Reads the arguments; a usage error is thrown as `base::UsageError`.
/// Options may come anywhere before `--`, after which every argument is a
/// FILE. Without a FILE, the converter is a filter of standard input to
/// standard output, as long as `input_is_terminal` is false; a FILE of `-`
/// alone is the same filter.
BatchArguments parse_arguments(const std::vector<std::string>& args, bool input_is_terminal);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_ARGUMENTS_H_
