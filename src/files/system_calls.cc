/*
 * Forwards the seam's calls to the system, nearly all of them one to one, so that results and
 * errno reach the caller untouched. Reading a folder and asking for the working folder take more
 * steps, since they turn C buffers into strings and must keep errno meaningful. An override can
 * fail a call or change its answer, then fall back on the version here.
 */
#include "files/system_calls.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>

namespace convrt::files {

ssize_t SystemCalls::read(int fd, void* data, size_t size) { return ::read(fd, data, size); }
ssize_t SystemCalls::pread(int fd, void* data, size_t size, off_t at) { return ::pread(fd, data, size, at); }
ssize_t SystemCalls::write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int SystemCalls::open(const char* name, int flags, mode_t mode) { return ::open(name, flags, mode); }
int SystemCalls::close(int fd) { return ::close(fd); }
int SystemCalls::stat(const char* name, struct stat* info) { return ::stat(name, info); }
int SystemCalls::lstat(const char* name, struct stat* info) { return ::lstat(name, info); }
int SystemCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
ssize_t SystemCalls::readlink(const char* name, char* text, size_t size) {
  return ::readlink(name, text, size);
}
int SystemCalls::get_flags(int fd) { return ::fcntl(fd, F_GETFL); }
int SystemCalls::set_flags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }
int SystemCalls::get_lock(int fd, struct flock* lock) { return ::fcntl(fd, F_GETLK, lock); }
// These locks belong to the process, not the descriptor: closing any descriptor of the file drops
// them.
int SystemCalls::set_lock(int fd, struct flock* lock) { return ::fcntl(fd, F_SETLK, lock); }
int SystemCalls::flock(int fd, int operation) { return ::flock(fd, operation); }
int SystemCalls::ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int SystemCalls::fallocate(int fd, off_t at, off_t size) { return ::posix_fallocate(fd, at, size); }
off_t SystemCalls::lseek(int fd, off_t at, int whence) { return ::lseek(fd, at, whence); }
int SystemCalls::fsync(int fd) { return ::fsync(fd); }
int SystemCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int SystemCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
ssize_t SystemCalls::attribute_size(int fd, const char* name) { return ::fgetxattr(fd, name, nullptr, 0); }
int SystemCalls::rename(const char* from, const char* to) { return ::rename(from, to); }
int SystemCalls::unlink(const char* name) { return ::unlink(name); }
int SystemCalls::mkdir(const char* name, mode_t mode) { return ::mkdir(name, mode); }

// Names are appended to what the vector holds, and those read before a failure stay in it.
int SystemCalls::read_folder(const char* name, std::vector<std::string>& names) {
  DIR* folder = ::opendir(name);
  if (folder == nullptr) {
    return -1;
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      break;
    }
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      names.emplace_back(entry_name);
    }
  }
  // Kept across closedir, which may set errno itself.
  const int error = errno;
  ::closedir(folder);
  errno = error;
  return error == 0 ? 0 : -1;
}

std::string SystemCalls::current_folder() {
  // PATH_MAX counts the closing null; a longer path makes getcwd fail with ERANGE.
  std::string name(PATH_MAX, '\0');
  if (::getcwd(name.data(), name.size()) == nullptr) {
    return {};
  }
  // Cuts the unused rest of the buffer: "/tmp" leaves 4 characters.
  name.resize(std::char_traits<char>::length(name.c_str()));
  return name;
}

// A -1 with errno unchanged means that there is no limit, not an error.
long SystemCalls::longest_name(const char* folder) { return ::pathconf(folder, _PC_NAME_MAX); }

int SystemCalls::poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}

// Built at the first call, which C++ makes safe between threads.
SystemCalls& SystemCalls::real() {
  static SystemCalls calls;
  return calls;
}

void unlink_at_signal(const char* name) { ::unlink(name); }

}  // namespace convrt::files
