// convrt-dump: read, check and picture what a conversion produced, and look
// inside the register logs it reads.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "dump/file_source.h"
#include "dump/log_listing.h"
#include "dump/log_start.h"
#include "dump/stream_listing.h"
#include "dump/stream_picture.h"
#include "input/exit_status.h"

namespace {

using convrt::dump::DumpError;

constexpr const char* kUsage =
    "usage: convrt-dump FILE              list an event stream written by convrt\n"
    "       convrt-dump --summary FILE    frames, duration, events per channel and kind\n"
    "       convrt-dump --check FILE      exit 0 for a well-formed stream, 1 otherwise\n"
    "       convrt-dump --svg OUT.svg FILE  draw the stream: channels, pitch, time\n"
    "       convrt-dump --log FILE        list a register log, command by command\n"
    "       convrt-dump --raw-log IN OUT  write a log's commands alone (a GYMX header\n"
    "                                     dropped, packed commands inflated) for convrt\n"
    "       convrt-dump --help | --version\n";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "convrt-dump: %s\n%s", what.c_str(), kUsage);
  return convrt::kExitUsage;
}

int stream_view(const std::string& name, convrt::dump::StreamView view) {
  convrt::dump::FileSource source(name);
  const convrt::dump::StreamSummary summary = convrt::dump::read_stream(source, std::cout, view);
  std::cout.flush();
  if (!summary.error.empty()) {
    std::fprintf(stderr, "convrt-dump: %s: malformed stream: %s\n", name.c_str(), summary.error.c_str());
    return convrt::kExitFailure;
  }
  return convrt::kExitSuccess;
}

/// Writes through a file beside `out` and renames it at the end, so that a
/// failure leaves no partial output behind.
template <typename Write>
void write_whole(const std::string& out, Write&& write) {
  std::string partial = out + ".partial-XXXXXX";
  const int fd = mkstemp(partial.data());
  if (fd < 0) {
    throw DumpError(out + ": " + std::strerror(errno));
  }
  close(fd);
  try {
    write(partial);
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
      throw DumpError(out + ": " + std::strerror(errno));
    }
    chmod(out.c_str(), 0644);
  } catch (...) {
    unlink(partial.c_str());
    throw;
  }
}

int run(const std::vector<std::string>& args) {
  if (args.empty()) {
    return usage_error("no file named");
  }
  const std::string& first = args[0];
  if (first == "--help" && args.size() == 1) {
    std::fputs(kUsage, stdout);
    return convrt::kExitSuccess;
  }
  if (first == "--version" && args.size() == 1) {
    std::printf("convrt-dump %s\n", CONVRT_VERSION);
    return convrt::kExitSuccess;
  }
  if (first == "--summary" || first == "--check") {
    if (args.size() != 2) return usage_error(first + " takes one file");
    return stream_view(args[1], first == "--summary" ? convrt::dump::StreamView::kSummary
                                                     : convrt::dump::StreamView::kCheck);
  }
  if (first == "--log") {
    if (args.size() != 2) return usage_error("--log takes one file");
    convrt::dump::FileSource source(args[1]);
    convrt::dump::list_log(source, std::cout);
    return convrt::kExitSuccess;
  }
  if (first == "--raw-log") {
    if (args.size() != 3) return usage_error("--raw-log takes an input and an output");
    convrt::dump::FileSource source(args[1]);
    write_whole(args[2], [&](const std::string& partial) {
      convrt::dump::FileSink sink(partial);
      convrt::dump::write_raw_log(source, sink);
      sink.close();
    });
    return convrt::kExitSuccess;
  }
  if (first == "--svg") {
    if (args.size() != 3) return usage_error("--svg takes the picture's name and a stream");
    const std::string stream = args[2];
    std::string error;
    write_whole(args[1], [&](const std::string& partial) {
      std::ofstream svg(partial);
      error =
          convrt::dump::draw_stream([&] { return std::make_unique<convrt::dump::FileSource>(stream); }, svg);
      svg.close();
      if (!svg) {
        throw DumpError(args[1] + ": cannot write the picture");
      }
      if (!error.empty()) {
        throw DumpError(stream + ": malformed stream: " + error);
      }
    });
    return convrt::kExitSuccess;
  }
  if (first.starts_with("-") && first != "-") {
    return usage_error("unknown option " + first);
  }
  if (args.size() != 1) {
    return usage_error("one file at a time");
  }
  return stream_view(first, convrt::dump::StreamView::kListing);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const DumpError& error) {
    std::cout.flush();
    std::fprintf(stderr, "convrt-dump: %s\n", error.what());
    return convrt::kExitFailure;
  }
}
