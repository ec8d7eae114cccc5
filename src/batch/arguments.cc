/*
 * Turns the converter's arguments into a BatchArguments in two stages. The generic reader first
 * matches them against kOptions, and each option found then runs its row's function, which checks
 * the value and stores it. Once all options are in, the operands are settled: defaults for
 * standard input and output are filled in, then combinations that cannot work are refused. That
 * order matters, since the later checks rely on the defaults already being set.
 */
#include "batch/arguments.h"

#include <array>

#include "base/command_line.h"
#include "base/decimal.h"
#include "base/error.h"
#include "logs/read_options.h"

namespace convrt::batch {

namespace {

/// One option: its names, and what its value makes of the line; `written`
/// names the option as given, for the refusal of a value.
struct BatchOption {
  base::OptionName option;
  void (*take)(BatchArguments& line, const std::string& value, const std::string& written);
};

// Refuses an empty value, as in --output=, so a name that is set is never empty.
void set_name(std::optional<std::string>& name, const std::string& value, const std::string& written) {
  if (value.empty()) {
    throw base::UsageError(written + " needs a name");
  }
  name = value;
}

/// A bound that --max-output and --max-frames set: a number, 0 for none.
void take_most(std::optional<uint64_t>& most, const std::string& value, const std::string& written,
               const char* what) {
  // A given 0 is stored as 0, which stays distinct from an option not given at all.
  most = base::parse_decimal(value);
  if (!most) {
    throw base::UsageError(written + " takes a number of " + what);
  }
}

// The reader reports an option by its row here, and parse_arguments calls `take` of that same row,
// so an option's names and its action stay together.
constexpr auto kOptions = std::to_array<BatchOption>({
    {{"output", 'o', true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       set_name(line.out, value, written);
     }},
    {{"directory", 'd', true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       set_name(line.folder, value, written);
     }},
    {{"recursive", 'r'},
     [](BatchArguments& line, const std::string&, const std::string&) { line.recursive = true; }},
    {{"no-clobber", 'n'},
     [](BatchArguments& line, const std::string&, const std::string&) { line.keep_existing = true; }},
    {{"jobs", 'j', true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       // 0 is refused here although it is the default in BatchArguments: the choice by number of
       // cores is made by leaving the option out.
       const std::optional<int> jobs = base::parse_decimal_int(value, 1, kMostJobs);
       if (!jobs) {
         throw base::UsageError(written + " takes a number of files from 1 to " + std::to_string(kMostJobs));
       }
       line.jobs = *jobs;
     }},
    {{"loops", 0, true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       const std::optional<int> loops = base::parse_decimal_int(value, 0, logs::ReadOptions::kMostLoops);
       if (!loops) {
         throw base::UsageError(written + " takes a number from 0 to 255");
       }
       line.loops = *loops;
     }},
    {{"channels", 0, true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       // The parser's message does not know which option was typed, so it is caught and thrown
       // again behind the option's name and the rule for the list.
       try {
         line.channels = format::ChannelChoice::parse(value);
       } catch (const base::UsageError& why) {
         throw base::UsageError(written + " takes " + format::kChannelListRule + ": " + why.what());
       }
     }},
    {{"max-output", 0, true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       take_most(line.max_output, value, written, "bytes (0 for no limit)");
     }},
    {{"max-frames", 0, true},
     [](BatchArguments& line, const std::string& value, const std::string& written) {
       take_most(line.max_frames, value, written, "frames (0 for no bound)");
     }},
    {{"verbose", 'v'},
     [](BatchArguments& line, const std::string&, const std::string&) { line.verbose = true; }},
    {{"quiet", 'q'}, [](BatchArguments& line, const std::string&, const std::string&) { line.quiet = true; }},
    {{"force", 'f'}, [](BatchArguments& line, const std::string&, const std::string&) { line.force = true; }},
    {{"help", 'h'}, [](BatchArguments& line, const std::string&, const std::string&) { line.help = true; }},
    {{"version"}, [](BatchArguments& line, const std::string&, const std::string&) { line.version = true; }},
});

}  // namespace

BatchArguments parse_arguments(const std::vector<std::string>& args, bool input_is_terminal) {
  const base::CommandLine read = base::read_command_line(kOptions, args);
  BatchArguments line;
  for (const base::GivenOption& given : read.options) {
    // Values are applied in the order given, so the last of a repeated option wins: -j 2 -j 4
    // leaves 4. A bad value throws here, even on a line that also asks for help.
    kOptions[given.row].take(line, given.value, given.written);
  }
  line.files = read.operands;
  // Help and version need no FILE, so they return before the operand checks.
  if (line.help || line.version) {
    return line;
  }
  // With -r or -d the line is not a plain filter, so neither default below applies.
  const bool placed = line.recursive || line.folder;
  if (line.files.empty() && !input_is_terminal && !placed) {
    line.files = {"-"};
  }
  if (line.files.empty()) {
    throw base::UsageError("no file named");
  }
  // An -o already given is kept: piped input with -o x reads standard input and writes x.
  if (line.files == std::vector<std::string>{"-"} && !placed && !line.out) {
    line.out.emplace(1, '-');  // not = "-", which g++ 12 warns of wrongly (-Wrestrict)
  }
  if (line.out && (line.files.size() > 1 || placed)) {
    throw base::UsageError(line.files.size() > 1 ? "-o names the output of one FILE; -d DIR places several"
                                                 : "-o names the output of one FILE, not with -r or -d");
  }
  // Standard input gives no name to derive an output from. By this point `out` is set only for a
  // single FILE without -r or -d, so "-" beside other files, or with -d, is refused here.
  for (const std::string& file : line.files) {
    if (file == "-" && !line.out) {
      throw base::UsageError("standard input (-) needs -o OUT");
    }
  }
  return line;
}

}  // namespace convrt::batch
