#ifndef CONVRT_FILES_OUTPUT_LOCK_H_
#define CONVRT_FILES_OUTPUT_LOCK_H_

#include <string>

#include "files/system_calls.h"

namespace convrt::files {

/// Locks `fd`, a regular file open for writing, with both kinds of lock
/// (`flock` and `fcntl`), held until it is closed; false when another
/// process holds one. Where the file system has no locks there is nothing to
/// take, and that is no refusal.
bool lock_for_writing(SystemCalls& calls, int fd);

/// Whether another process holds a write lock of either kind on `fd`, a
/// regular file open for reading. A shared `flock` is taken on the way and
/// stays until `fd` is closed, so that nobody takes the file as an output
/// meanwhile.
bool write_locked_by_another(SystemCalls& calls, int fd);

/// Holds an existing regular output file locked for writing, with the locks
/// of `lock_for_writing`, so that the converter and another program never
/// write one file, and a file the converter is reading is not taken as an
/// output. A new file or one that is not regular needs no lock.
class OutputLock {
 public:
  /// Throws `FileError` naming `out` when another process holds a lock.
  explicit OutputLock(const std::string& out, SystemCalls& calls = SystemCalls::real());
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  /// Whether a file was there to lock.
  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  SystemCalls& calls_;
  int fd_ = -1;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_OUTPUT_LOCK_H_
