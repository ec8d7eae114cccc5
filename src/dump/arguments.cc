/*
 * Turns a command line into a checked `DumpArguments`, or throws a `UsageError` that says what to
 * change. Two tables drive it: one row per mode and one per option, the latter with the modes it
 * goes with and a function that stores its value. `parse_arguments` joins both for the common
 * reader, stores values in the order given, and only then checks options against the mode, since
 * the mode may come last on the line. The operands are placed at the end, when the mode and any -o
 * are known.
 */
#include "dump/arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/command_line.h"
#include "base/decimal.h"
#include "base/error.h"
#include "base/path.h"
#include "base/text_format.h"
#include "dump/stream_picture.h"
#include "files/safe_text.h"
#include "logs/read_options.h"

namespace convrt::dump {

namespace {

/// Digits of a whole number of minutes or seconds: more would overflow the
/// frames, and no song is that long.
constexpr size_t kMostDigits = 12;

// One to twelve digits and nothing else, so `std::stoull` on a text that passed cannot throw, nor
// accept the sign or leading space it would otherwise allow.
bool digits(std::string_view text) {
  return !text.empty() && text.size() <= kMostDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

// Gives a time in frames, 60 to the second, or nothing when the text is malformed. Both "1:05.5"
// and "65.5" come to 65 × 60 + 30 = 3930.
std::optional<uint64_t> parse_time(const std::string& text) {
  std::string_view rest = text;
  uint64_t minutes = 0;
  const size_t colon = rest.find(':');
  if (colon != std::string_view::npos) {
    if (!digits(rest.substr(0, colon))) {
      return std::nullopt;
    }
    minutes = std::stoull(std::string(rest.substr(0, colon)));
    rest.remove_prefix(colon + 1);
  }
  const size_t point = rest.find('.');
  // Without a point, `point` is npos and this takes all that is left.
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : rest.substr(point + 1);
  // A point needs digits on both sides, so "5." and ".5" are refused. After a colon the seconds
  // have exactly two digits: "1:05" passes, "1:5" does not.
  if (!digits(whole) || (point != std::string_view::npos && !digits(fraction)) ||
      (colon != std::string_view::npos && whole.size() != 2)) {
    return std::nullopt;
  }
  const uint64_t seconds = std::stoull(std::string(whole));
  // Only seconds beside minutes stop at 59: "90" is a minute and a half, "1:90" is refused.
  if (colon != std::string_view::npos && seconds >= 60) {
    return std::nullopt;
  }
  // The fraction's frames, rounded to the nearest: 60 × fraction + 1/2.
  uint64_t numerator = 0;
  // Starts at 1 so that a time without a fraction divides by 2, not by zero, and adds no frame.
  uint64_t denominator = 1;
  // Nine digits keep the numerator below 10^9, so the product with 120 below cannot overflow;
  // later digits are dropped.
  for (const char c : fraction.substr(0, 9)) {
    numerator = numerator * 10 + static_cast<uint64_t>(c - '0');
    denominator *= 10;
  }
  // Doubling both sides keeps the half in whole numbers. Rounding may carry into the next second:
  // ".999" gives (119880 + 1000) / 2000 = 60 frames.
  return (minutes * 60 + seconds) * 60 + (numerator * 120 + denominator) / (2 * denominator);
}

namespace {

/// The modes, in the order messages list them.
constexpr auto kModes = std::to_array<ModeName>({
    {Mode::kListing, "", 0, "", false, false, ""},
    {Mode::kRawLog, "raw-log", 0, ".gym", true, false, "a log"},
    {Mode::kSvg, "svg", 0, ".svg", false, true, "a picture"},
    {Mode::kSummary, "summary", 0, "", false, false, ""},
    {Mode::kReplay, "replay", 0, ".vgm", true, true, "a log"},
    {Mode::kWav, "wav", 0, ".wav", true, true, "a WAV"},
    {Mode::kLog, "log", 0, "", false, false, ""},
    {Mode::kCheck, "check", 0, "", false, false, ""},
    {Mode::kHelp, "help", 'h', "", false, false, ""},
    {Mode::kVersion, "version", 0, "", false, false, ""},
});

/// A set of modes, one bit each.
using Modes = uint32_t;

// The enumerator's value is the bit's place, so each mode has to stay below 32, the width of
// `Modes`.
constexpr Modes of(Mode mode) { return Modes{1} << static_cast<unsigned>(mode); }

/// The modes that write a file, or a file of bytes.
constexpr Modes writing(bool binary_only) {
  Modes modes = 0;
  for (const ModeName& mode : kModes) {
    // An empty extension marks a mode that writes no file; `place_output` is chosen by the same
    // test, so -o is accepted exactly where an output is placed.
    if (!mode.extension.empty() && (mode.binary || !binary_only)) {
      modes |= of(mode.mode);
    }
  }
  return modes;
}

/// The modes that take a log as well as a stream, converting it first.
constexpr Modes kConverting = of(Mode::kSvg) | of(Mode::kSummary) | of(Mode::kReplay) | of(Mode::kWav);

/// The modes that read a log and so are bounded in what it makes.
constexpr Modes kBounded = of(Mode::kRawLog) | of(Mode::kLog) | kConverting;

/// One option: its names, the modes it goes with (those of `kept_only`
/// only beside --kept), and what its value makes of the line; `written`
/// names the option as given, for the refusal of a value.
struct DumpOption {
  base::OptionName option;
  Modes modes;
  // Called while the line is still being read, so it cannot rely on `line.mode` or on options
  // further right. It throws when the value does not fit.
  void (*take)(DumpArguments& line, const std::string& value, const std::string& written);
  Modes kept_only = 0;
};

void read_as(DumpArguments& line, ReadAs as) {
  // Meets only the pair of different options: one of them repeated is refused as "given twice"
  // before its function runs.
  if (line.read_as) {
    throw base::UsageError("one of --as-log and --as-stream at a time");
  }
  line.read_as = as;
}

void picture_size(std::optional<int>& size, const std::string& value, const std::string& written, int low,
                  int high) {
  // The same bounds feed the check and the message, so the two cannot disagree.
  size = base::parse_decimal_int(value, low, high);
  if (!size) {
    throw base::UsageError(written + " takes a number of pixels from " + std::to_string(low) + " to " +
                           std::to_string(high));
  }
}

void window_time(std::optional<uint64_t>& frames, const std::string& value, const std::string& written) {
  frames = parse_time(value);
  // Tests whether there is a time, not whether it is zero: "0:00" is a valid end of a window.
  if (!frames) {
    throw base::UsageError(written + " takes a time as m:ss or seconds, fractions allowed (1:05.5 or 65.5)");
  }
}

/// A bound that --max-output and --max-frames set: a number, 0 for none.
void take_most(std::optional<uint64_t>& most, const std::string& value, const std::string& written,
               const char* what) {
  // An explicit 0 is stored as a value, which keeps "no limit" apart from an option that was not
  // given.
  most = base::parse_decimal(value);
  if (!most) {
    throw base::UsageError(written + " takes a number of " + what);
  }
}

constexpr auto kOptions = std::to_array<DumpOption>({
    {{"output", 'o', true},
     writing(false),
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       // An empty `line.out` means that no -o was given, so an empty name let through here would
       // be replaced by a derived one.
       if (value.empty()) {
         throw base::UsageError(written + " needs a name");
       }
       line.out = value;
     }},
    {{"force", 'f'},
     writing(true),
     [](DumpArguments& line, const std::string&, const std::string&) { line.force = true; }},
    {{"loops", 0, true},
     of(Mode::kRawLog) | kConverting,
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       line.loops = base::parse_decimal_int(value, 0, logs::ReadOptions::kMostLoops);
       if (!line.loops) {
         throw base::UsageError(written + " takes a number from 0 to 255");
       }
     }},
    {{"max-output", 0, true},
     kBounded,
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       take_most(line.max_output, value, written, "bytes (0 for no limit)");
     }},
    {{"max-frames", 0, true},
     kBounded,
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       take_most(line.max_frames, value, written, "frames (0 for no bound)");
     }},
    {{"width", 0, true},
     of(Mode::kSvg),
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       picture_size(line.width, value, written, kMinPictureWidth, kMaxPictureWidth);
     }},
    {{"height", 0, true},
     of(Mode::kSvg),
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       picture_size(line.height, value, written, kMinPictureHeight, kMaxPictureHeight);
     }},
    {{"from", 0, true},
     of(Mode::kSvg) | of(Mode::kWav),
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       window_time(line.from, value, written);
     }},
    {{"to", 0, true},
     of(Mode::kSvg) | of(Mode::kWav),
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       window_time(line.to, value, written);
     }},
    {{"channels", 0, true},
     kConverting,
     [](DumpArguments& line, const std::string& value, const std::string& written) {
       try {
         line.channels = format::ChannelChoice::parse(value);
       } catch (const base::UsageError& why) {
         // The parser's reason knows nothing of the option, so it is wrapped with the name as it
         // was typed.
         throw base::UsageError(written + " takes " + format::kChannelListRule + ": " + why.what());
       }
     },
     // A log's own sound plays all six channels: only its stream's has five.
     of(Mode::kWav)},
    {{"kept"},
     of(Mode::kWav),
     [](DumpArguments& line, const std::string&, const std::string&) { line.kept = true; }},
    {{"as-log"},
     kConverting,
     [](DumpArguments& line, const std::string&, const std::string&) { read_as(line, ReadAs::kLog); }},
    {{"as-stream"},
     kConverting,
     [](DumpArguments& line, const std::string&, const std::string&) { read_as(line, ReadAs::kStream); }},
});

/// The modes of `modes` by name, "--kept" beside those of `kept_only`:
/// "--raw-log, --svg or --wav --kept".
std::string listed(Modes modes, Modes kept_only = 0) {
  // Collected first because the word before a name depends on whether it is the last. For
  // --channels this gives "--svg, --summary, --replay or --wav --kept".
  std::vector<std::string> names;
  for (const ModeName& mode : kModes) {
    if ((modes & of(mode.mode)) != 0) {
      names.push_back("--" + std::string(mode.name) + ((kept_only & of(mode.mode)) != 0 ? " --kept" : ""));
    }
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

/// FILE and OUT of a mode that writes a file, from its operands and -o.
void place_output(DumpArguments& line, const std::vector<std::string>& operands) {
  const ModeName& mode = mode_name(line.mode);
  const std::string name = "--" + std::string(mode.name);
  // Two operands are a pair only without -o. Beside -o both would be inputs, and the test below
  // refuses them.
  if (operands.size() == 2 && line.out.empty()) {
    // `out_first` says which operand the mode expects first, so the same two names swap roles
    // between modes.
    line.in = operands[mode.out_first ? 1 : 0];
    line.out = operands[mode.out_first ? 0 : 1];
    return;
  }
  if (operands.size() != 1) {
    throw base::UsageError(operands.empty() ? "no file named" : "one file at a time");
  }
  line.in = operands[0];
  if (!line.out.empty()) {
    return;
  }
  // Standard input has no name from which to derive the output's.
  if (line.in == "-") {
    throw base::UsageError(name + " of standard input needs -o OUT");
  }
  line.out = base::with_extension(line.in, std::string(mode.extension));
  // Only a derived name is compared, as text: this happens when the input already bears the mode's
  // extension, such as a .vgm file given to --replay.
  if (line.out == line.in) {
    throw base::UsageError(name + " would write " + files::safe_text(line.in) +
                           " over itself: name the output with -o OUT");
  }
}

}  // namespace

// The reference points into the constant table and stays valid for the whole run. A mode without a
// row gets the listing's.
const ModeName& mode_name(Mode mode) {
  for (const ModeName& name : kModes) {
    if (name.mode == mode) {
      return name;
    }
  }
  return kModes[0];
}

DumpArguments parse_arguments(const std::vector<std::string>& args) {
  // One table for the reader: the modes that are options, then the options.
  std::vector<base::OptionName> table;
  for (const ModeName& mode : kModes) {
    // The listing is the default and has no name to type. It must stay the first row and the only
    // nameless one, because rows are turned back into modes by adding 1.
    if (!mode.name.empty()) {
      table.push_back({mode.name, mode.letter, false});
    }
  }
  // Rows below this are modes, the rest options: with nine named modes, row 0 is --raw-log and row
  // 9 is --output.
  const size_t first_option = table.size();
  for (const DumpOption& option : kOptions) {
    table.push_back(option.option);
  }
  const base::CommandLine read = base::read_command_line(table, args);

  DumpArguments line;
  std::string mode_written;
  // Points into `read.options`, which stays unchanged until the checks are done.
  std::vector<const base::GivenOption*> given;
  for (const base::GivenOption& option : read.options) {
    if (option.row < first_option) {
      if (!mode_written.empty()) {
        throw base::UsageError("one of " + mode_written + " and " + option.written + " at a time");
      }
      line.mode = kModes[option.row + 1].mode;  // the listing has no option
      mode_written = option.written;
      continue;
    }
    for (const base::GivenOption* before : given) {
      // Compared by row, not by spelling, so -o and --output count as the same option.
      if (before->row == option.row) {
        throw base::UsageError(option.written + " given twice");
      }
    }
    given.push_back(&option);
    kOptions[option.row - first_option].take(line, option.value, option.written);
  }
  // A second pass, because "--width 800 --svg" is as good as the other order, and --kept may
  // follow --channels.
  for (const base::GivenOption* option : given) {
    const DumpOption& row = kOptions[option->row - first_option];
    if ((row.modes & of(line.mode)) == 0 || ((row.kept_only & of(line.mode)) != 0 && !line.kept)) {
      // With no mode typed the listing is meant, which has no name to put after "not with".
      throw base::UsageError(option->written + " goes with " + listed(row.modes, row.kept_only) +
                             (mode_written.empty() ? "" : ", not with " + mode_written));
    }
  }
  // The end is exclusive, so equal times are refused too. They are compared as frames: 1.001 and
  // 1.002 both round to 60.
  if (line.from && line.to && *line.from >= *line.to) {
    throw base::UsageError("--from " + base::duration(*line.from) + " is not before --to " +
                           base::duration(*line.to) + ": the window holds no frame");
  }
  if (line.mode == Mode::kHelp || line.mode == Mode::kVersion) {
    if (!read.operands.empty()) {
      throw base::UsageError(mode_written + " takes no file");
    }
  } else if (!mode_name(line.mode).extension.empty()) {
    place_output(line, read.operands);
  } else if (read.operands.size() != 1) {
    throw base::UsageError(read.operands.empty() ? "no file named" : "one file at a time");
  } else {
    line.in = read.operands[0];
  }
  return line;
}

}  // namespace convrt::dump
