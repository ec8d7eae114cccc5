#ifndef CONVRT_INPUT_POSIX_DISK_H_
#define CONVRT_INPUT_POSIX_DISK_H_

#include <sys/types.h>

#include "input/disk_interface.h"

namespace convrt {

/// The system calls the file layer makes, behind one seam so that tests can
/// make any one of them fail.
struct SystemCalls {
  virtual ~SystemCalls() = default;
  virtual ssize_t read(int fd, void* data, size_t size);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int open(const char* name, int flags, mode_t mode);
  virtual int close(int fd);
  /// The process-wide instance that calls the system.
  static SystemCalls& real();
};

/// The file layer on POSIX, mapping each failure to its message.
class PosixDisk : public DiskInterface {
 public:
  explicit PosixDisk(SystemCalls& calls = SystemCalls::real()) : calls_(calls) {}
  std::unique_ptr<InputFile> open_input(const std::string& name) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, const InputFile& input) override;

 private:
  SystemCalls& calls_;
};

}  // namespace convrt

#endif  // CONVRT_INPUT_POSIX_DISK_H_
