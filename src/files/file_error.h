#ifndef CONVRT_FILES_FILE_ERROR_H_
#define CONVRT_FILES_FILE_ERROR_H_

#include <cstdint>
#include <cstring>
#include <string>

#include "base/error.h"

namespace convrt::files {

/// What the file layer was doing when it failed.
enum class FileOperation : uint8_t {
  kOpen,
  kExamine,  ///< stat, links, flags: telling what a name is
  kRead,
  kWrite,
  kClose,
  kLock,
  kCompare,  ///< telling an output from the input it is made of
  kReserve,  ///< room for a rewrite in place
  kStore,    ///< fsync, ftruncate: making the written bytes last
  kPlace,    ///< the rename that puts a result in its place
  kReadFolder,
  kMakeFolder,
};

/// Every failure of the file layer: the operation, the file and the system's
/// error number. `reason` is the failure without the file's name, for
/// messages that name it already: the system's words for the error number,
/// or the layer's own where no system call failed (a folder given as an
/// output, say). The message is "FILE: reason".
struct FileError : base::Error {
  FileError(FileOperation failed, const std::string& name, int error, const std::string& why = {})
      : base::Error(name + ": " + (why.empty() ? std::strerror(error) : why)),
        operation(failed),
        file(name),
        error_number(error),
        reason(why.empty() ? std::strerror(error) : why) {}
  FileOperation operation;
  std::string file;
  int error_number;
  std::string reason;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_FILE_ERROR_H_
