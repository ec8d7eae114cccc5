#ifndef CONVRT_DRIVER_POSIX_POSIX_DISK_H_
#define CONVRT_DRIVER_POSIX_POSIX_DISK_H_

#include "driver/disk_interface.h"
#include "files/system_calls.h"

namespace convrt::driver::posix {

/// The converter's files, a log read as it comes and an output that grows
/// as it converts (files/), each failure told in the fatal error report's
/// words.
class PosixDisk : public DiskInterface {
 public:
  explicit PosixDisk(files::SystemCalls& calls = files::SystemCalls::real()) : calls_(calls) {}
  std::unique_ptr<LogFile> open_input(const std::string& name) override;
  std::unique_ptr<OutputFile> open_output(const std::string& name, const LogFile& input) override;

 private:
  files::SystemCalls& calls_;
};

}  // namespace convrt::driver::posix

#endif  // CONVRT_DRIVER_POSIX_POSIX_DISK_H_
