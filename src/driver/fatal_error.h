#ifndef CONVRT_DRIVER_FATAL_ERROR_H_
#define CONVRT_DRIVER_FATAL_ERROR_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace convrt::driver {

/// The messages of the fatal error report.
namespace message {
inline constexpr std::string_view kBadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view kBadFileName = "Bad file name";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kPathNotFound = "Path not found";
inline constexpr std::string_view kDeviceUnavailable = "Device unavailable";
inline constexpr std::string_view kPathFileAccessError = "Path/File access error";
inline constexpr std::string_view kPermissionDenied = "Permission denied";
inline constexpr std::string_view kTooManyFiles = "Too many files";
inline constexpr std::string_view kDiskFull = "Disk full";
inline constexpr std::string_view kInputPastEnd = "Input past end of file";
inline constexpr std::string_view kSameFile = "Input and output are the same file";
}  // namespace message

/// The operation that failed: the first half of the report's address.
enum class Operation : uint16_t {
  kConsole = 1,
  kOpenInput = 2,
  kOpenOutput = 3,
  kRead = 4,
  kWrite = 5,
  kClose = 6,
};

/// A failure that ends the program through the fatal error report. The
/// address shows the failing operation and the system's error number.
struct FatalError : base::Error {
  FatalError(std::string_view words, Operation failed, int error = 0)
      : base::Error(std::string(words)), message(words), operation(failed), error_number(error) {}
  std::string_view message;  ///< One of `message`'s texts.
  Operation operation;
  int error_number;
};

/// Ctrl-C at a prompt, or SIGINT, SIGTERM or SIGHUP during the run.
struct Interrupted {};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_FATAL_ERROR_H_
