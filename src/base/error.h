#ifndef CONVRT_BASE_ERROR_H_
#define CONVRT_BASE_ERROR_H_

#include <stdexcept>

namespace convrt::base {

/// A failure a program reports with its message before it exits 1.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// A fault in the data of a file, told without the file's name, which the
/// program adds.
struct DataError : Error {
  using Error::Error;
};

/// A command line a program cannot take, told in a few words; the program
/// adds where to find its help and exits 2.
struct UsageError : Error {
  using Error::Error;
};

}  // namespace convrt::base

#endif  // CONVRT_BASE_ERROR_H_
