#include "batch/arguments.h"

#include "base/decimal.h"
#include "base/error.h"
#include "logs/read_options.h"

namespace convrt::batch {

BatchArguments parse_arguments(const std::vector<std::string>& args) {
  BatchArguments line;
  const auto fail = [](const std::string& why) { return base::UsageError(why); };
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
    if (arg == "-o" || arg == "-d" || arg == "-j" || arg == "--loops" || arg == "--channels" ||
        arg == "--max-output" || arg == "--max-frames") {
      if (i + 1 == args.size()) {
        throw fail(arg + " needs a value");
      }
      const std::string& value = args[++i];
      if (arg == "-o" || arg == "-d") {
        if (value.empty()) {
          throw fail(arg + " needs a name");
        }
        (arg == "-o" ? line.out : line.folder) = value;
      } else if (arg == "-j") {
        const std::optional<int> jobs = base::parse_decimal_int(value, 1, kMostJobs);
        if (!jobs) {
          throw fail("-j takes a number of files from 1 to " + std::to_string(kMostJobs));
        }
        line.jobs = *jobs;
      } else if (arg == "--channels") {
        try {
          line.channels = format::ChannelChoice::parse(value);
        } catch (const base::UsageError& why) {
          throw fail(std::string("--channels takes ") + format::kChannelListRule + ": " + why.what());
        }
      } else if (arg == "--max-output" || arg == "--max-frames") {
        const bool output = arg == "--max-output";
        std::optional<uint64_t>& most = output ? line.max_output : line.max_frames;
        most = base::parse_decimal(value);
        if (!most) {
          throw fail(output ? "--max-output takes a number of bytes (0 for no limit)"
                             : "--max-frames takes a number of frames (0 for no bound)");
        }
      } else {
        const std::optional<int> loops = base::parse_decimal_int(value, 0, logs::ReadOptions::kMostLoops);
        if (!loops) {
          throw fail("--loops takes a number from 0 to 255");
        }
        line.loops = *loops;
      }
      continue;
    }
    throw fail("unknown option " + arg);
  }
  if (line.help || line.version) {
    return line;
  }
  if (line.files.empty()) {
    throw fail("no file named");
  }
  if (line.out && (line.files.size() > 1 || line.recursive || line.folder)) {
    throw fail(line.files.size() > 1 ? "-o names the output of one FILE; -d DIR places several"
                                     : "-o names the output of one FILE, not with -r or -d");
  }
  for (const std::string& file : line.files) {
    if (file == "-" && !line.out) {
      throw fail("standard input (-) needs -o OUT");
    }
  }
  return line;
}

}  // namespace convrt::batch
