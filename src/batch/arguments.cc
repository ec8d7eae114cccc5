#include "batch/arguments.h"

#include "base/decimal.h"
#include "logs/read_options.h"

namespace convrt::batch {

std::optional<BatchArguments> parse_arguments(const std::vector<std::string>& args, std::string& error) {
  BatchArguments line;
  const auto fail = [&error](const std::string& why) {
    error = why;
    return std::nullopt;
  };
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options_ended || arg == "-" || !arg.starts_with('-')) {
      line.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "--help" || arg == "--version") {
      (arg == "--help" ? line.help : line.version) = true;
      continue;
    }
    if (arg == "-r" || arg == "-n" || arg == "-v" || arg == "-q") {
      bool& flag = arg == "-r"   ? line.recursive
                   : arg == "-n" ? line.keep_existing
                   : arg == "-v" ? line.verbose
                                 : line.quiet;
      flag = true;
      continue;
    }
    if (arg == "-o" || arg == "-d" || arg == "-j" || arg == "--loops" || arg == "--max-output" ||
        arg == "--max-frames") {
      if (i + 1 == args.size()) {
        return fail(arg + " needs a value");
      }
      const std::string& value = args[++i];
      if (arg == "-o" || arg == "-d") {
        if (value.empty()) {
          return fail(arg + " needs a name");
        }
        (arg == "-o" ? line.out : line.folder) = value;
      } else if (arg == "-j") {
        const std::optional<int> jobs = base::parse_decimal_int(value, 1, kMostJobs);
        if (!jobs) {
          return fail("-j takes a number of files from 1 to " + std::to_string(kMostJobs));
        }
        line.jobs = *jobs;
      } else if (arg == "--max-output" || arg == "--max-frames") {
        const bool output = arg == "--max-output";
        std::optional<uint64_t>& most = output ? line.max_output : line.max_frames;
        most = base::parse_decimal(value);
        if (!most) {
          return fail(output ? "--max-output takes a number of bytes (0 for no limit)"
                             : "--max-frames takes a number of frames (0 for no bound)");
        }
      } else {
        const std::optional<int> loops = base::parse_decimal_int(value, 0, logs::ReadOptions::kMostLoops);
        if (!loops) {
          return fail("--loops takes a number from 0 to 255");
        }
        line.loops = *loops;
      }
      continue;
    }
    return fail("unknown option " + arg);
  }
  if (line.help || line.version) {
    return line;
  }
  if (line.files.empty()) {
    return fail("no file named");
  }
  if (line.out && (line.files.size() > 1 || line.recursive || line.folder)) {
    return fail(line.files.size() > 1 ? "-o names the output of one FILE; -d DIR places several"
                                      : "-o names the output of one FILE, not with -r or -d");
  }
  for (const std::string& file : line.files) {
    if (file == "-" && !line.out) {
      return fail("standard input (-) needs -o OUT");
    }
  }
  return line;
}

}  // namespace convrt::batch
