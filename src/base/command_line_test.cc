/*
 * Each case runs a list of arguments through read_command_line and compares one string. read()
 * flattens what was parsed into text, and refusal() turns a UsageError into its message, so
 * accepted and refused lines are checked in the same way. The tables hold the argument forms
 * beside the expected text, and two further tests cover the environment and repeated calls.
 */
#include "base/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/error.h"

namespace convrt::base {
namespace {

// The row numbers in the expected texts are positions here, so reordering the table changes them.
// The two names that begin with "max-" make --max ambiguous, while --max-o still finds row 3.
constexpr std::array<OptionName, 6> kTable = {{
    {"output", 'o', true},
    {"recursive", 'r', false},
    {"quiet", 'q', false},
    {"max-output", 0, true},
    {"max-frames", 0, true},
    {"version", 0, false},
}};

/// A line read, as "row=value" for each option and "[operand]" for each operand.
std::string read(const std::vector<std::string>& args) {
  const CommandLine line = read_command_line(std::span<const OptionName>(kTable), args);
  std::string text;
  // Options print before operands, so {"in", "-o", "x"} and {"-o", "x", "in"} both give "-o#0=x
  // [in]".
  for (const GivenOption& given : line.options) {
    text += given.written + "#" + std::to_string(given.row) + "=" + given.value + " ";
  }
  for (const std::string& operand : line.operands) {
    text += "[" + operand + "]";
  }
  return text;
}

// The "read as " prefix keeps an accepted line from passing for a refusal. Exceptions other than
// UsageError go through and fail the test.
std::string refusal(const std::vector<std::string>& args) {
  try {
    return "read as " + read(args);
  } catch (const UsageError& error) {
    return error.what();
  }
}

TEST(CommandLine, EveryFormOfAnOption) {
  // In a cluster, an option that takes a value ends it: -rqox gives o the rest, "x", and -rqo
  // takes the next argument. Abbreviated names are reported in full, so --out comes back as
  // --output.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, ""},
      {{"-o", "x", "in"}, "-o#0=x [in]"},
      {{"-ox", "in"}, "-o#0=x [in]"},
      {{"in", "-o", "x"}, "-o#0=x [in]"},
      {{"--output", "x", "in"}, "--output#0=x [in]"},
      {{"--output=x", "in"}, "--output#0=x [in]"},
      {{"--output=", "in"}, "--output#0= [in]"},
      {{"--out", "-", "in"}, "--output#0=- [in]"},
      {{"--o=-x"}, "--output#0=-x "},
      {{"-rq", "a", "-"}, "-r#1= -q#2= [a][-]"},
      {{"-rqo", "x"}, "-r#1= -q#2= -o#0=x "},
      {{"-rqox"}, "-r#1= -q#2= -o#0=x "},
      {{"--max-o=5", "--max-f", "6"}, "--max-output#3=5 --max-frames#4=6 "},
      {{"--v"}, "--version#5= "},
      {{"b", "--", "-r", "--output"}, "[b][-r][--output]"},
      {{"--", "--"}, "[--]"},
      {{"-r", "-r"}, "-r#1= -r#1= "},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(refusal(args), "read as " + expected) << ::testing::PrintToString(args);
  }
}

TEST(CommandLine, RefusalsNameTheOption) {
  // A prefix may be shorter than a name but not longer, hence --outputs is unknown. Messages drop
  // the "=value" part.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-x"}, "unknown option -x"},
      {{"-rqx", "a"}, "unknown option -x"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"--outputs"}, "unknown option --outputs"},
      {{"--max"}, "ambiguous option --max: --max-output or --max-frames"},
      {{"--m=3"}, "ambiguous option --m: --max-output or --max-frames"},
      {{"-o"}, "-o needs a value"},
      {{"a", "-rqo"}, "-o needs a value"},
      {{"--output"}, "--output needs a value"},
      {{"--outp"}, "--output needs a value"},
      {{"--quiet=1"}, "--quiet takes no value"},
      {{"--q=1"}, "--quiet takes no value"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(refusal(args), expected) << ::testing::PrintToString(args);
  }
}

TEST(CommandLine, OperandsFollowOptionsWhateverTheEnvironmentSays) {
  // Where getopt would stop at the first operand, options after FILE are
  // still options.
  ASSERT_EQ(setenv("POSIXLY_CORRECT", "1", 1), 0);
  // The result is kept and the variable removed before the comparison, so a mismatch cannot leave
  // it set for later tests.
  const std::string read_strictly = refusal({"in", "-o", "x"});
  ASSERT_EQ(unsetenv("POSIXLY_CORRECT"), 0);
  EXPECT_EQ(read_strictly, "read as -o#0=x [in]");
}

TEST(CommandLine, EachLineIsReadAfresh) {
  // A line refused in the middle of a cluster leaves nothing for the next.
  EXPECT_EQ(refusal({"-rxq"}), "unknown option -x");
  // Anything left from -rxq would show as an extra -r or -q entry.
  EXPECT_EQ(refusal({"-q", "a"}), "read as -q#2= [a]");
}

}  // namespace
}  // namespace convrt::base
