/*
 * Forwards each call to the system with no retry and no check, so an EINTR or a short count
 * reaches the caller as it came.
 */
#include "driver/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace convrt::driver::posix {

// The leading `::` in these bodies picks the system's function; without it the name would find the
// member itself and recurse.
ssize_t SystemCalls::read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t SystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SystemCalls::open(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::stat(const char* name, struct stat* info) { return ::stat(name, info); }
int SystemCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int SystemCalls::get_lock(int fd, struct flock* lock) { return ::fcntl(fd, F_GETLK, lock); }
int SystemCalls::set_lock(int fd, struct flock* lock) { return ::fcntl(fd, F_SETLK, lock); }
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int SystemCalls::poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}

// Made at the first call and shared from then on, so callers may keep the reference.
SystemCalls& SystemCalls::real() {
  static SystemCalls calls;
  return calls;
}

}  // namespace convrt::driver::posix
