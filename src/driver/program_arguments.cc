#include "driver/program_arguments.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "base/command_line.h"
#include "base/error.h"
#include "driver/log_word.h"

namespace convrt::driver {

namespace {

constexpr std::array<base::OptionName, 2> kOptions = {{
    {"help", 'h', false},
    {"version", 0, false},
}};

/// An argument as a shell reads it back: a name as the dialogue's advice
/// writes it, an option as it is unless it needs quotes.
std::string shell_word(const std::string& word) {
  if (!word.starts_with('-')) {
    return shell_quoted(word);
  }
  const bool plain = std::all_of(word.begin(), word.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 ||
           std::string_view("_./-+@%=,:").find(ch) != std::string_view::npos;
  });
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char ch : word) {
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

/// The batch command for the words given here: two names are IN and OUT as
/// the dialogue would take them; anything else is passed on as it is.
std::string batch_command(const std::vector<std::string>& words, bool names_only) {
  if (names_only && words.size() == 2) {
    return "convrt-batch -o " + shell_quoted(words[1]) + " " + shell_quoted(words[0]);
  }
  std::string command = "convrt-batch";
  for (const std::string& word : words) {
    command += ' ';
    command += names_only ? shell_quoted(word) : shell_word(word);
  }
  return command;
}

}  // namespace

ProgramRequest read_arguments(const std::vector<std::string>& args) {
  base::CommandLine line;
  try {
    line = base::read_command_line(std::span<const base::OptionName>(kOptions), args);
  } catch (const base::UsageError& error) {
    return {ProgramRequest::Kind::kRefused,
            std::string(error.what()) +
                ": convrt takes only -h, --help and --version; perhaps: " + batch_command(args, false)};
  }
  if (!line.operands.empty()) {
    return {ProgramRequest::Kind::kRefused,
            "convrt asks for the names of its files; to name them here, run: " +
                batch_command(line.operands, true)};
  }
  if (line.options.empty()) {
    return {};
  }
  for (const base::GivenOption& option : line.options) {
    if (option.row == 0) {
      return {ProgramRequest::Kind::kHelp, ""};
    }
  }
  return {ProgramRequest::Kind::kVersion, ""};
}

}  // namespace convrt::driver
