// convrt-batch: converts register logs of every kind into event streams in
// one step, for scripts, builds and whole archives.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "base/exit_status.h"
#include "base/version.h"
#include "batch/arguments.h"
#include "batch/batch_run.h"
#include "batch/plan.h"
#include "files/result_file.h"
#include "files/safe_text.h"

namespace convrt::batch {
namespace {

// The limits and defaults are written out here by hand, so a change to them elsewhere needs the
// same change in this text. The 77 hours are 16777216 frames at 60 a second, 77.67 hours with the
// fraction dropped.
constexpr const char* kUsage =
    "usage: convrt-batch [OPTION]... FILE...\n"
    "   or: convrt-batch [OPTION]... < LOG > STREAM\n"
    "Converts each log (GYM, GYMX, packed GYMX, VGM or VGZ, told by its content)\n"
    "to the event stream convrt writes for it, with no intermediate file.\n"
    "Each output goes beside its input, its last extension replaced by .bin.\n"
    "  -o, --output=OUT     the output of the one FILE (- is standard output)\n"
    "  -d, --directory=DIR  put the outputs into DIR, made if missing\n"
    "  -r, --recursive      convert the logs in folders and their subfolders (by\n"
    "                       the extensions .gym .gymx .vgm .vgz), mirrored under DIR\n"
    "  -n, --no-clobber     leave existing outputs alone\n"
    "  -j, --jobs=N         convert up to N files at once (default: as many as cores)\n"
    "      --loops=N        play a VGM's loop N more times (0-255)\n"
    "      --channels=LIST  the log's FM channels that fill the stream's channels 1\n"
    "                       to 5, in order: five of 1 to 6, as 1,2,3,4,6 (default\n"
    "                       1,2,3,4,5)\n"
    "      --max-output=BYTES  at most BYTES of GYM commands a log makes in all its\n"
    "                       passes (default 1 GiB, less for a log under 256 KiB;\n"
    "                       0 for none)\n"
    "      --max-frames=N   at most N frames a log lasts in all its passes (default\n"
    "                       16777216, 77 hours; 0 for none)\n"
    "  -v, --verbose        one more line per file: frames, duration, bytes, what is\n"
    "                       left out\n"
    "  -q, --quiet          no warnings\n"
    "  -f, --force          write a stream to standard output even at a terminal\n"
    "  -h, --help, --version\n"
    "Without a FILE, or with a FILE of - alone, standard input is converted to\n"
    "standard output. Letters cluster (-rq), values attach (-j2, --jobs=2), a long\n"
    "name may be cut where it stays plain (--verb), and -- ends the options.\n"
    "Exit status: 0 when every file converted, 1 when any failed, 2 for a usage error.\n"
    "Examples:\n"
    "  convrt-batch examples/tune.vgz          writes examples/tune.bin\n"
    "  convrt-batch -r -d streams logs/        logs/a/b.vgm to streams/a/b.bin\n";

// Returns the exit status as well as printing, so that a caller can end with it directly. Both bad
// arguments and a plan that cannot work, such as two inputs with one output, end here.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "%s: %s\nTry 'convrt-batch --help' for more.\n", kProgram, what.c_str());
  return base::kExitUsage;
}

// Everything that can refuse the whole command comes before run_batch: arguments, then the
// terminal check, then the complete plan. A clash between the first and last job therefore stops
// the run before any output is begun.
int run(const std::vector<std::string>& args) {
  BatchArguments line;
  try {
    line = parse_arguments(args, ::isatty(STDIN_FILENO) == 1);
  } catch (const base::UsageError& error) {
    return usage_error(error.what());
  }
  if (line.help || line.version) {
    if (line.help) {
      std::fputs(kUsage, stdout);
    } else {
      std::printf("convrt-batch %s\n", base::kVersion);
    }
    // Standard output is buffered, so a full disk may show only at the flush; ferror also catches
    // a write that failed earlier. Help that could not be printed ends with status 1.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? base::kExitSuccess : base::kExitFailure;
  }
  // Only an output given in line.out is looked at; without one, terminal stays empty and the run
  // goes on.
  const std::optional<std::string> terminal = line.out ? files::terminal_named(*line.out) : std::nullopt;
  if (terminal && !line.force) {
    std::fprintf(stderr, "%s: %s is a terminal, and a stream is bytes, not text (-f or --force writes it)\n",
                 kProgram, files::safe_text(*terminal).c_str());
    return base::kExitFailure;
  }
  std::vector<Job> jobs;
  try {
    jobs = plan_jobs(line);
  } catch (const base::UsageError& error) {
    return usage_error(error.what());
  }
  Settings settings;
  settings.keep_existing = line.keep_existing;
  settings.verbose = line.verbose;
  settings.quiet = line.quiet;
  // Only -d makes missing folders. Otherwise an output goes beside its input, whose folder exists,
  // or to the path -o names.
  settings.make_folders = line.folder.has_value();
  settings.loops = line.loops;
  settings.channels = line.channels;
  // Both limits stay optional down to convert_file, since unset differs from any number: an unset
  // max_output takes the default and scales it to the log, while the same number given outright is
  // not scaled.
  settings.max_output = line.max_output;
  settings.max_frames = line.max_frames;
  // hardware_concurrency may return 0 when the count is unknown, which would leave no worker; max
  // makes that 1.
  const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  const int workers = line.jobs > 0 ? line.jobs : std::min(cores, kMostJobs);
  // Messages and the progress line share standard error, descriptor 2. When it is redirected, -1
  // keeps the progress line out of the file.
  const Totals totals = run_batch(jobs, settings, workers, stderr, ::isatty(2) != 0 ? 2 : -1);
  // A single job is told by its own messages; the summary is for several.
  if (jobs.size() > 1) {
    std::fprintf(stderr, "%s: %zu converted, %zu passed over, %zu failed\n", kProgram, totals.converted,
                 totals.passed_over, totals.failed);
  }
  // Files passed over because of -n do not count as failures: 3 converted and 2 passed over still
  // give status 0.
  return totals.failed > 0 ? base::kExitFailure : base::kExitSuccess;
}

}  // namespace
}  // namespace convrt::batch

int main(int argc, char** argv) {
  // Set up before run starts any worker or output, so that no output is begun ahead of the
  // handlers.
  convrt::files::install_signal_cleanup();
  try {
    return convrt::batch::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    // No thread to be had, say: each file's own failures are its messages.
    std::fprintf(stderr, "%s: %s\n", convrt::batch::kProgram, error.what());
    return convrt::base::kExitFailure;
  }
}
