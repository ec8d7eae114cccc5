#ifndef CONVRT_FILES_SYSTEM_CALLS_H_
#define CONVRT_FILES_SYSTEM_CALLS_H_

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace convrt::files {

/// Every call the programs make of the file system, behind one seam so that
/// tests can make any one of them fail. Each returns what the system call
/// returns and leaves `errno` as it does, unless it says otherwise.
struct SystemCalls {
  virtual ~SystemCalls() = default;
  virtual ssize_t read(int fd, void* data, size_t size);
  virtual ssize_t pread(int fd, void* data, size_t size, off_t at);
  virtual ssize_t write(int fd, const void* data, size_t size);
  virtual int open(const char* name, int flags, mode_t mode);
  virtual int close(int fd);
  virtual int stat(const char* name, struct stat* info);
  virtual int lstat(const char* name, struct stat* info);
  virtual int fstat(int fd, struct stat* info);
  virtual ssize_t readlink(const char* name, char* text, size_t size);
  /// `fcntl(fd, F_GETFL)`: the descriptor's access mode and status flags.
  virtual int get_flags(int fd);
  /// `fcntl(fd, F_SETFL, flags)`.
  virtual int set_flags(int fd, int flags);
  /// `fcntl(fd, F_GETLK, lock)`: who holds a lock that would conflict.
  virtual int get_lock(int fd, struct flock* lock);
  /// `fcntl(fd, F_SETLK, lock)`: takes a lock without waiting for it.
  virtual int set_lock(int fd, struct flock* lock);
  /// `flock(fd, operation)`: the other kind of lock, which `fcntl` does not see.
  virtual int flock(int fd, int operation);
  virtual int ftruncate(int fd, off_t size);
  /// `posix_fallocate`: returns the error number, or 0, and leaves `errno`.
  virtual int fallocate(int fd, off_t at, off_t size);
  virtual off_t lseek(int fd, off_t at, int whence);
  virtual int fsync(int fd);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int fchmod(int fd, mode_t mode);
  /// `fgetxattr(fd, name, nullptr, 0)`: the size of an extended attribute,
  /// or -1 where the file has none.
  virtual ssize_t attribute_size(int fd, const char* name);
  virtual int rename(const char* from, const char* to);
  virtual int unlink(const char* name);
  virtual int mkdir(const char* name, mode_t mode);
  /// The names in a folder, "." and ".." left out, in the order the system
  /// gives them; -1 with `errno` when the folder cannot be read.
  virtual int read_folder(const char* name, std::vector<std::string>& names);
  /// The working folder (`getcwd`), or an empty name with `errno` set.
  virtual std::string current_folder();
  /// `pathconf(name, _PC_NAME_MAX)`: the longest name the folder takes, or -1.
  virtual long longest_name(const char* folder);
  virtual int poll(struct pollfd* fds, nfds_t count, int timeout_ms);
  /// The process-wide instance that calls the system.
  static SystemCalls& real();
};

/// `unlink`, without the seam: for a signal handler, where only
/// async-signal-safe calls may be made.
void unlink_at_signal(const char* name);

}  // namespace convrt::files

#endif  // CONVRT_FILES_SYSTEM_CALLS_H_
