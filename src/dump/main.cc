// convrt-dump: read, check and picture what a conversion produced, and look
// inside the register logs it reads.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/exit_status.h"
#include "base/version.h"
#include "dump/arguments.h"
#include "dump/log_listing.h"
#include "dump/stream_listing.h"
#include "dump/stream_picture.h"
#include "files/file_source.h"
#include "files/result_file.h"
#include "files/signals.h"
#include "logs/inflate_source.h"
#include "logs/output_limit.h"
#include "logs/raw_log.h"

namespace convrt::dump {
namespace {

constexpr const char* kUsage =
    "usage: convrt-dump FILE              list an event stream written by convrt\n"
    "       convrt-dump --summary FILE    frames, duration, events per channel and kind\n"
    "       convrt-dump --check FILE      exit 0 for a well-formed stream, 1 otherwise\n"
    "       convrt-dump --svg OUT.svg FILE  draw the stream: channels, pitch, time\n"
    "       convrt-dump --log FILE        list a register log, command by command\n"
    "       convrt-dump --raw-log IN OUT  write a log's commands alone (a GYMX header\n"
    "                                     dropped, packed commands inflated, a VGM or\n"
    "                                     VGZ turned into GYM commands) for convrt\n"
    "       convrt-dump --raw-log --loops N IN OUT  play a VGM's loop N more times (0-255)\n"
    "       convrt-dump --raw-log --max-output BYTES IN OUT  at most BYTES of GYM commands\n"
    "                                     a pass (default 1 GiB, 0 for none); --log too\n"
    "       convrt-dump --help | --version\n"
    "A FILE of - is standard input, and -- ends the options. OUT is made in full\n"
    "first, so a failure leaves it as it was; - and /dev/stdout write to standard\n"
    "output. A VGZ in two steps:\n"
    "  convrt-dump --raw-log examples/tune.vgz tune.gym\n"
    "  printf 'tune.gym\\ntune.bin\\n' | convrt\n";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "convrt-dump: %s\n%s", what.c_str(), kUsage);
  return base::kExitUsage;
}

/// Standard output holds everything written, or the program says it does not.
int finish_output(int status) {
  std::cout.flush();
  if (!std::cout) {
    std::fprintf(stderr, "convrt-dump: cannot write standard output%s%s\n", errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
    return base::kExitFailure;
  }
  return status;
}

/// Runs `read` over `source`, naming the file in the faults of its data and
/// in the warnings `read` returns.
template <typename Read>
void named(const files::FileSource& source, Read&& read) {
  std::vector<std::string> warnings;
  try {
    warnings = read();
  } catch (const logs::OutputLimitError& error) {
    throw base::Error(source.name() + ": " + error.what() + " (--max-output BYTES sets it, 0 for none)");
  } catch (const convrt::base::DataError& error) {
    throw base::Error(source.name() + ": " + error.what());
  }
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "convrt-dump: %s: warning: %s\n", source.name().c_str(), warning.c_str());
  }
}

/// Whether `name` is a file that can be read again from its start.
bool rereadable(const std::string& name) {
  struct stat status {};
  return name != "-" && stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

int stream_view(const std::string& name, StreamView view) {
  files::FileSource source(name);
  const StreamSummary summary = read_stream(source, std::cout, view);
  if (!summary.error.empty()) {
    std::cout.flush();
    std::fprintf(stderr, "convrt-dump: %s: malformed stream: %s\n", source.name().c_str(),
                 summary.error.c_str());
    if (!summary.preamble) {
      // The most common slip: a register log given where a stream is read.
      std::fprintf(stderr, "convrt-dump: (not a stream convrt wrote? a register log is listed with --log)\n");
    }
    return base::kExitFailure;
  }
  return finish_output(base::kExitSuccess);
}

int run(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<DumpArguments> line = parse_arguments(args, error);
  if (!line) {
    return usage_error(error);
  }
  const std::string& mode = line->mode;
  const std::vector<std::string>& operands = line->operands;
  if (line->loops && mode != "--raw-log") {
    return usage_error("--loops goes with --raw-log");
  }
  if (line->max_output && mode != "--raw-log" && mode != "--log") {
    return usage_error("--max-output goes with --raw-log and --log");
  }
  logs::ReadOptions options;
  options.loops = line->loops.value_or(0);
  options.max_output = line->max_output.value_or(logs::ReadOptions::kDefaultMaxOutput);
  if (mode == "--help" || mode == "--version") {
    if (!operands.empty()) return usage_error(mode + " takes no file");
    if (mode == "--help") {
      std::fputs(kUsage, stdout);
    } else {
      std::printf("convrt-dump %s\n", base::kVersion);
    }
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? base::kExitSuccess : base::kExitFailure;
  }
  if (mode == "--raw-log" || mode == "--svg") {
    if (operands.size() != 2) {
      return usage_error(mode == "--svg" ? "--svg takes the picture's name and a stream"
                                         : "--raw-log takes an input and an output");
    }
    const std::string& in = mode == "--svg" ? operands[1] : operands[0];
    const std::string& out = mode == "--svg" ? operands[0] : operands[1];
    // Refused before the open, which would wait for a FIFO's writer.
    if (options.loops > 0 && !rereadable(in)) {
      throw base::Error(files::FileSource::name_of(in) +
                        ": --loops reads the log again from its loop point, which a pipe cannot give");
    }
    files::FileSource source(in);
    files::ResultFile result(out, source.identity());
    if (mode == "--raw-log") {
      options.reopen = [&in] { return std::make_unique<files::FileSource>(in); };
      named(source, [&] { return logs::write_raw_log(source, result, options); });
    } else {
      // Drawn in memory: a picture stays under 2 MiB.
      std::ostringstream svg;
      const std::string fault = draw_stream(source, svg);
      if (!fault.empty()) {
        throw base::Error(source.name() + ": malformed stream: " + fault);
      }
      const std::string picture = svg.str();
      result.write(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
    }
    result.commit();
    return base::kExitSuccess;
  }
  if (operands.size() != 1) {
    return usage_error(operands.empty() ? "no file named" : "one file at a time");
  }
  if (mode == "--log") {
    files::FileSource source(operands[0]);
    named(source, [&] { return list_log(source, std::cout, options); });
    return finish_output(base::kExitSuccess);
  }
  return stream_view(operands[0], mode == "--summary" ? StreamView::kSummary
                                  : mode == "--check" ? StreamView::kCheck
                                                      : StreamView::kListing);
}

int run_program(int argc, char** argv) {
  files::install_signal_cleanup();
  // Every failure is caught, so that every result in the making is removed
  // on the way out.
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cout.flush();
    std::fprintf(stderr, "convrt-dump: %s\n", error.what());
    return base::kExitFailure;
  }
}

}  // namespace
}  // namespace convrt::dump

int main(int argc, char** argv) { return convrt::dump::run_program(argc, argv); }
