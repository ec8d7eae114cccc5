#ifndef CONVRT_DRIVER_PROGRAM_ARGUMENTS_H_
#define CONVRT_DRIVER_PROGRAM_ARGUMENTS_H_

#include <cstdint>
#include <string>
#include <vector>

namespace convrt::driver {

/// What the converter's command line asks for. No argument changes the
/// conversion: the line asks for the dialogue, the help or the version, or
/// is refused.
struct ProgramRequest {
  enum class Kind : uint8_t { kConvert, kHelp, kVersion, kRefused };
  Kind kind = Kind::kConvert;
  /// For a refusal: the one line that says so, and which batch command does
  /// what was probably meant.
  std::string refusal;
};

/// Reads the arguments (the program's name left out) as getopt_long does:
/// -h or --help, --version, nothing else.
ProgramRequest read_arguments(const std::vector<std::string>& args);

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_PROGRAM_ARGUMENTS_H_
