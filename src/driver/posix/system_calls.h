#ifndef CONVRT_DRIVER_POSIX_SYSTEM_CALLS_H_
#define CONVRT_DRIVER_POSIX_SYSTEM_CALLS_H_

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace convrt::driver::posix {

/// Every system call the file layer makes, behind one seam so that tests can
/// make any one of them fail. Each returns what the system call returns and
/// leaves `errno` as it does.
struct SystemCalls {
  virtual ~SystemCalls() = default;
  virtual ssize_t read(int fd, void* data, size_t size);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int open(const char* name, int flags, mode_t mode);
  virtual int close(int fd);
  virtual int stat(const char* name, struct stat* info);
  virtual int fstat(int fd, struct stat* info);
  /// `fcntl(fd, F_GETLK, lock)`: who holds a lock that would conflict.
  virtual int get_lock(int fd, struct flock* lock);
  /// `fcntl(fd, F_SETLK, lock)`: takes a lock without waiting for it.
  virtual int set_lock(int fd, struct flock* lock);
  /// `flock(fd, operation)`: the other kind of lock, which `fcntl` does not see.
  virtual int flock(int fd, int operation);
  virtual int ftruncate(int fd, off_t size);
  virtual int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
  /// The process-wide instance that calls the system.
  static SystemCalls& real();
};

}  // namespace convrt::driver::posix

#endif  // CONVRT_DRIVER_POSIX_SYSTEM_CALLS_H_
