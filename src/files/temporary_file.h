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
  /// With `may_be_unnamed`, where the folder's file system makes one, the
  /// file has no name at all (O_TMPFILE) until `link_new` or `give_name`
  /// gives it one: a signal then has nothing to sweep.
  TemporaryFile(const std::string& folder, const std::string& base, mode_t mode, const std::string& what,
                SystemCalls& calls = SystemCalls::real(), bool may_be_unnamed = false);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }
  /// Its temporary name; empty while it has none.
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] bool unnamed() const { return path_.empty(); }

  /// Gives a file with no name `name`, unless something has it (false);
  /// throws `FileError` for any other failure.
  bool link_new(const std::string& name);
  /// Gives a file with no name a temporary one, so that it can be renamed
  /// over a file that is there.
  void give_name();

  /// Closes the file, reporting a failure to store it (as errno) by false.
  [[nodiscard]] bool close();
  /// After it was renamed into its place: the name is no longer its own.
  void placed();

 private:
  void watch();

  SystemCalls& calls_;
  std::string folder_;
  std::string base_;
  std::string what_;
  std::string path_;
  int fd_ = -1;
  RemovedAtSignal removal_;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_TEMPORARY_FILE_H_
