#ifndef CONVRT_FILES_TEMPORARY_FILE_H_
#define CONVRT_FILES_TEMPORARY_FILE_H_

#include <sys/types.h>

#include <string>

#include "files/signals.h"
#include "files/system_calls.h"

namespace convrt::files {

/// A file made under a fresh name, `.BASE.partial-XXXXXX` in a given folder,
/// BASE shortened where the folder's longest name would be passed, so that
/// a temporary name fits beside any name that fits. It is removed when
/// destroyed and by the signals of `install_signal_cleanup`, unless it was
/// given its place first.
class TemporaryFile {
 public:
  /// Creates the file with `mode`, less the umask, as a new file gets it;
  /// throws `FileError` naming `what` when it cannot be made.
  TemporaryFile(const std::string& folder, const std::string& base, mode_t mode, const std::string& what,
                SystemCalls& calls = SystemCalls::real());
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  [[nodiscard]] const std::string& path() const { return path_; }

  /// Closes the file, reporting a failure to store it (as errno) by false.
  [[nodiscard]] bool close();
  /// After it was renamed into its place: the name is no longer its own.
  void placed();

 private:
  SystemCalls& calls_;
  std::string path_;
  int fd_ = -1;
  RemovedAtSignal removal_;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_TEMPORARY_FILE_H_
