#include "dump/arguments.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace convrt::dump {

namespace {

constexpr int kMostLoops = 255;

/// A number of decimal digits alone that fits in 64 bits.
std::optional<uint64_t> byte_count(const std::string& text) {
  if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  uint64_t value = 0;
  for (const char digit : text) {
    const auto d = static_cast<uint64_t>(digit - '0');
    if (value > (UINT64_MAX - d) / 10) {
      return std::nullopt;
    }
    value = value * 10 + d;
  }
  return value;
}

}  // namespace

std::optional<DumpArguments> parse_arguments(const std::vector<std::string>& args, std::string& error) {
  static constexpr std::array<std::string_view, 7> kModes = {"--summary", "--check", "--svg",    "--log",
                                                             "--raw-log", "--help",  "--version"};
  DumpArguments line;
  bool options = true;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg == "--loops") {
      const std::string n = i + 1 < args.size() ? args[++i] : "";
      if (line.loops || n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::stoi(n) > kMostLoops) {
        error = line.loops ? "--loops given twice" : "--loops takes a number from 0 to 255";
        return std::nullopt;
      }
      line.loops = std::stoi(n);
    } else if (options && arg == "--max-output") {
      const std::optional<uint64_t> bytes = byte_count(i + 1 < args.size() ? args[++i] : "");
      if (line.max_output || !bytes) {
        error = line.max_output ? "--max-output given twice"
                                : "--max-output takes a number of bytes (0 for no limit)";
        return std::nullopt;
      }
      line.max_output = bytes;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      if (std::find(kModes.begin(), kModes.end(), arg) == kModes.end()) {
        error = "unknown option " + arg;
        return std::nullopt;
      }
      if (!line.mode.empty()) {
        error = "one of " + line.mode + " and " + arg + " at a time";
        return std::nullopt;
      }
      line.mode = arg;
    } else {
      line.operands.push_back(arg);
    }
  }
  return line;
}

}  // namespace convrt::dump
