#ifndef CONVRT_DUMP_ARGUMENTS_H_
#define CONVRT_DUMP_ARGUMENTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace convrt::dump {

/// The command line: one mode at most, its operands, `--loops N`,
/// `--max-output BYTES`, and `--` ending the options (after it even `--help`
/// is a name).
struct DumpArguments {
  std::string mode;  ///< Empty for the listing.
  std::vector<std::string> operands;
  std::optional<int> loops;
  std::optional<uint64_t> max_output;
};

/// Reads the arguments; nullopt, with `error` saying why, for a usage error.
std::optional<DumpArguments> parse_arguments(const std::vector<std::string>& args, std::string& error);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_ARGUMENTS_H_
