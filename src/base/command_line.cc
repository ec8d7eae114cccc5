#include "base/command_line.h"

#include <getopt.h>

#include "base/error.h"

namespace convrt::base {

namespace {

/// getopt_long's value for a long option: past every letter, so that a
/// fault's option code tells a long option from a letter.
constexpr int kLongCode = 256;

/// The message for a long option that is no option: ambiguous when it
/// begins more than one name, else unknown.
std::string no_such_option(std::span<const OptionName> table, std::string_view written) {
  const std::string_view given = written.substr(0, written.find('='));
  std::vector<std::string> names;
  for (const OptionName& option : table) {
    if (given.size() <= 2) {
      break;
    }
    if (!option.name.empty() && option.name.starts_with(given.substr(2))) {
      names.push_back("--" + std::string(option.name));
    }
  }
  if (names.size() < 2) {
    return "unknown option " + std::string(given);
  }
  std::string which;
  for (size_t i = 0; i < names.size(); ++i) {
    which += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return "ambiguous option " + std::string(given) + ": " + which;
}

}  // namespace

CommandLine read_command_line(std::span<const OptionName> table, const std::vector<std::string>& args) {
  // '-': operands come back in place, whatever POSIXLY_CORRECT says, so that
  // options may follow them; ':': a missing value is told apart.
  std::string letters = "-:";
  std::vector<std::string> names;
  names.reserve(table.size());
  std::vector<option> longs;
  for (size_t row = 0; row < table.size(); ++row) {
    const OptionName& name = table[row];
    if (name.letter != 0) {
      letters += name.letter;
      letters += name.takes_value ? ":" : "";
    }
    if (!name.name.empty()) {
      names.emplace_back(name.name);
      longs.push_back({names.back().c_str(), name.takes_value ? required_argument : no_argument, nullptr,
                       kLongCode + static_cast<int>(row)});
    }
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  const auto named = [&](int code) {
    if (code >= kLongCode) {
      return std::string("--").append(table[static_cast<size_t>(code - kLongCode)].name);
    }
    return std::string(1, '-').append(1, static_cast<char>(code));
  };
  const auto row_of = [&](int code) {
    if (code >= kLongCode) {
      return static_cast<size_t>(code - kLongCode);
    }
    size_t row = 0;
    while (table[row].letter != code) {
      ++row;
    }
    return row;
  };

  std::vector<std::string> words = {"program"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());
  optind = 0;  // the C library's own state, started afresh for each line
  opterr = 0;
  CommandLine line;
  for (;;) {
    const int code = getopt_long(argc, argv.data(), letters.c_str(), longs.data(), nullptr);
    if (code == -1) {
      break;
    }
    if (code == 1) {
      line.operands.emplace_back(optarg);
    } else if (code == ':') {
      throw UsageError(named(optopt) + " needs a value");
    } else if (code == '?') {
      if (optopt >= kLongCode) {
        throw UsageError(named(optopt) + " takes no value");
      }
      if (optopt != 0) {
        throw UsageError("unknown option " + named(optopt));
      }
      throw UsageError(no_such_option(table, argv[optind - 1]));
    } else {
      line.options.push_back({row_of(code), optarg != nullptr ? optarg : "", named(code)});
    }
  }
  for (int i = optind; i < argc; ++i) {
    line.operands.emplace_back(argv[i]);
  }
  return line;
}

}  // namespace convrt::base
