#include "dump/arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/decimal.h"
#include "base/error.h"
#include "base/text_format.h"
#include "dump/stream_picture.h"
#include "logs/read_options.h"

namespace convrt::dump {

namespace {

/// Digits of a whole number of minutes or seconds: more would overflow the
/// frames, and no song is that long.
constexpr size_t kMostDigits = 12;

bool digits(std::string_view text) {
  return !text.empty() && text.size() <= kMostDigits &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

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
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : rest.substr(point + 1);
  if (!digits(whole) || (point != std::string_view::npos && !digits(fraction)) ||
      (colon != std::string_view::npos && whole.size() != 2)) {
    return std::nullopt;
  }
  const uint64_t seconds = std::stoull(std::string(whole));
  if (colon != std::string_view::npos && seconds >= 60) {
    return std::nullopt;
  }
  // The fraction's frames, rounded to the nearest: 60 × fraction + 1/2.
  uint64_t numerator = 0;
  uint64_t denominator = 1;
  for (const char c : fraction.substr(0, 9)) {
    numerator = numerator * 10 + static_cast<uint64_t>(c - '0');
    denominator *= 10;
  }
  return (minutes * 60 + seconds) * 60 + (numerator * 120 + denominator) / (2 * denominator);
}

DumpArguments parse_arguments(const std::vector<std::string>& args) {
  static constexpr std::array<std::string_view, 7> kModes = {"--summary", "--check", "--svg",    "--log",
                                                             "--raw-log", "--help",  "--version"};
  static constexpr std::array<std::string_view, 8> kValued = {
      "--loops", "--max-output", "--max-frames", "--width", "--height", "--from", "--to", "--channels"};
  DumpArguments line;
  bool options = true;
  const auto fail = [](const std::string& why) { return base::UsageError(why); };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
      continue;
    }
    if (!options || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    const bool mode = std::find(kModes.begin(), kModes.end(), arg) != kModes.end();
    const bool valued = std::find(kValued.begin(), kValued.end(), arg) != kValued.end();
    const bool as = arg == "--as-log" || arg == "--as-stream";
    if (!mode && !valued && !as) {
      throw fail("unknown option " + arg);
    }
    if (mode) {
      if (!line.mode.empty()) {
        throw fail("one of " + line.mode + " and " + arg + " at a time");
      }
      line.mode = arg;
      continue;
    }
    if (as) {
      if (line.read_as) {
        throw fail("one of --as-log and --as-stream at a time");
      }
      line.read_as = arg == "--as-log" ? ReadAs::kLog : ReadAs::kStream;
      line.options.push_back(arg);
      continue;
    }
    if (std::find(line.options.begin(), line.options.end(), arg) != line.options.end()) {
      throw fail(arg + " given twice");
    }
    line.options.push_back(arg);
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    if (arg == "--loops") {
      line.loops = base::parse_decimal_int(value, 0, logs::ReadOptions::kMostLoops);
      if (!line.loops) {
        throw fail("--loops takes a number from 0 to 255");
      }
    } else if (arg == "--max-output") {
      line.max_output = base::parse_decimal(value);
      if (!line.max_output) {
        throw fail("--max-output takes a number of bytes (0 for no limit)");
      }
    } else if (arg == "--max-frames") {
      line.max_frames = base::parse_decimal(value);
      if (!line.max_frames) {
        throw fail("--max-frames takes a number of frames (0 for no bound)");
      }
    } else if (arg == "--width") {
      line.width = base::parse_decimal_int(value, kMinPictureWidth, kMaxPictureWidth);
      if (!line.width) {
        throw fail("--width takes a number of pixels from 200 to 20000");
      }
    } else if (arg == "--height") {
      line.height = base::parse_decimal_int(value, kMinPictureHeight, kMaxPictureHeight);
      if (!line.height) {
        throw fail("--height takes a number of pixels from 200 to 10000");
      }
    } else if (arg == "--channels") {
      try {
        line.channels = format::ChannelChoice::parse(value);
      } catch (const base::UsageError& why) {
        throw fail(std::string("--channels takes ") + format::kChannelListRule + ": " + why.what());
      }
    } else {
      std::optional<uint64_t>& time = arg == "--from" ? line.from : line.to;
      time = parse_time(value);
      if (!time) {
        throw fail(arg + " takes a time as m:ss or seconds, fractions allowed (1:05.5 or 65.5)");
      }
    }
  }
  if (line.from && line.to && *line.from >= *line.to) {
    throw fail("--from " + base::duration(*line.from) + " is not before --to " + base::duration(*line.to) +
               ": the window holds no frame");
  }
  return line;
}

}  // namespace convrt::dump
