#ifndef CONVRT_FILES_OUTPUT_LOCK_H_
#define CONVRT_FILES_OUTPUT_LOCK_H_

#include <string>

namespace convrt::files {

/// Holds an existing regular output file locked for writing, with both kinds
/// of lock the converter takes on its output (`flock` and `fcntl`), so that
/// the converter and another program never write one file, and a file the
/// converter is reading is not taken as an output. A new file or one that is
/// not regular needs no lock. Where the file system has no locks there is
/// nothing to take.
class OutputLock {
 public:
  /// Throws `base::Error` naming `out` when another process holds a lock.
  explicit OutputLock(const std::string& out);
  ~OutputLock();
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  /// Whether a file was there to lock.
  [[nodiscard]] bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace convrt::files

#endif  // CONVRT_FILES_OUTPUT_LOCK_H_
