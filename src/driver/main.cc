// convrt: asks for a log and an output name, and converts the one into the other.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string_view>

#include "base/exit_status.h"
#include "base/version.h"
#include "driver/conversion_driver.h"
#include "driver/posix/interrupt.h"
#include "driver/posix/posix_console.h"
#include "driver/posix/posix_disk.h"

namespace convrt::driver {

namespace {

constexpr const char* kUsage =
    "usage: convrt [--help | --version]\n"
    "\n"
    "Converts a YM2612 register log (GYM commands) into the event stream of FM\n"
    "channels 1 to 5. It asks for two names, the input log and the output file,\n"
    "then converts the whole log. No argument changes the conversion.\n"
    "\n"
    "A name must not hold any of * ? \" + , : ; < = > [ ] | or a control\n"
    "character. Double quotes help with blanks (\"my song.gym\"), not with\n"
    "these; give such a file a plain name through a symbolic link.\n"
    "\n"
    "From a script, give both names on standard input, one per line (each up\n"
    "to 4096 bytes); the log may follow them there as /dev/stdin:\n"
    "  printf '%s\\n%s\\n' in.gym out.bin | convrt\n"
    "\n"
    "Exit status: 0 converted, 1 failed (the message says why), 2 bad arguments.\n"
    "Interrupted (Ctrl-C, SIGINT, SIGTERM, SIGHUP), it ends by that signal after\n"
    "its *Break* line: 130, 143 or 129 in a shell's $?.\n";

int run(int argc, char** argv) {
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::fputs(kUsage, stdout);
      return base::kExitSuccess;
    }
    if (argc == 2 && argument == "--version") {
      std::printf("convrt %s\n", base::kVersion);
      return base::kExitSuccess;
    }
    std::fprintf(stderr, "convrt: unexpected argument '%s'\n\n%s", argv[1], kUsage);
    return base::kExitUsage;
  }
  driver::posix::install_interrupt_handlers();
  // The locale's character set and widths serve the editing of names at a
  // terminal, and nothing else: names keep their bytes as typed. Piped
  // answers are not edited, so they need no locale (and the converter its
  // memory not).
  if (::isatty(STDIN_FILENO) == 1) {
    std::setlocale(LC_CTYPE, "");
  }
  driver::posix::PosixConsole console;
  driver::posix::PosixDisk disk;
  const int status = ConversionDriver(console, disk).run();
  if (status == base::kExitInterrupted) {
    posix::end_by_signal();
  }
  return status;
}

}  // namespace
}  // namespace convrt::driver

int main(int argc, char** argv) { return convrt::driver::run(argc, argv); }
