#ifndef CONVRT_BASE_COMMAND_LINE_H_
#define CONVRT_BASE_COMMAND_LINE_H_

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace convrt::base {

/// One option as the C library's getopt_long reads it: a long name, a
/// letter for its short form, and whether it takes a value.
struct OptionName {
  std::string_view name;  ///< Without the two dashes.
  char letter = 0;        ///< 0 for an option without a short form.
  bool takes_value = false;
};

/// An option found on a command line.
struct GivenOption {
  size_t row = 0;       ///< Its place in the table the line was read by.
  std::string value;    ///< Empty for an option that takes none.
  std::string written;  ///< How messages name it: "-j", or "--jobs" for --jo=2.
};

/// A command line read: its options and its operands, each in the order given.
struct CommandLine {
  std::vector<GivenOption> options;
  std::vector<std::string> operands;  ///< `--` left out.
};

/// Reads `args` (the program's name left out) by `table` as getopt_long
/// does: clustered letters (-rq), values attached (-j2, --jobs=2) or apart
/// (-j 2), any unambiguous beginning of a long name, options and operands
/// in any order, and `--` ending the options. A line it cannot read is
/// thrown as a `UsageError` naming the option: unknown, ambiguous (with the
/// names it may begin), lacking its value or given one it does not take.
CommandLine read_command_line(std::span<const OptionName> table, const std::vector<std::string>& args);

/// The same by a table of rows that each hold their `option`.
template <typename Row, size_t N>
CommandLine read_command_line(const std::array<Row, N>& rows, const std::vector<std::string>& args) {
  std::array<OptionName, N> table{};
  for (size_t i = 0; i < N; ++i) {
    table[i] = rows[i].option;
  }
  return read_command_line(std::span<const OptionName>(table), args);
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_COMMAND_LINE_H_
