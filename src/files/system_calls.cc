#include "files/system_calls.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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

int SystemCalls::rename_new(const char* from, const char* to) {
  const int result = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
  if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
    errno = EEXIST;
  }
  return result;
}

int SystemCalls::sync_file_system(int fd) { return ::syncfs(fd); }

int SystemCalls::open_unnamed(const char* folder, mode_t mode) {
  return ::open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int SystemCalls::link_descriptor(int fd, const char* to) {
  // Through /proc, which any user may; where it is not mounted, by the
  // descriptor itself, which needs the privilege to search any folder.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int result = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
  if (result != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0) {
    return ::linkat(fd, "", AT_FDCWD, to, AT_EMPTY_PATH);
  }
  return result;
}
int SystemCalls::unlink(const char* name) { return ::unlink(name); }
int SystemCalls::mkdir(const char* name, mode_t mode) { return ::mkdir(name, mode); }

int SystemCalls::read_folder(const char* name, std::vector<FolderEntry>& entries) {
  DIR* folder = ::opendir(name);
  if (folder == nullptr) {
    return -1;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      break;
    }
    const std::string_view entry_name = entry->d_name;
    if (entry_name != "." && entry_name != "..") {
      using Type = FolderEntry::Type;
      const Type type = entry->d_type == DT_DIR                                  ? Type::kFolder
                        : entry->d_type == DT_REG                                ? Type::kRegular
                        : entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK ? Type::kUnknown
                                                                                 : Type::kOther;
      entries.push_back({std::string(entry_name), type});
    }
  }
  const int error = errno;
  ::closedir(folder);
  errno = error;
  return error == 0 ? 0 : -1;
}

std::string SystemCalls::current_folder() {
  std::string name(PATH_MAX, '\0');
  if (::getcwd(name.data(), name.size()) == nullptr) {
    return {};
  }
  name.resize(std::char_traits<char>::length(name.c_str()));
  return name;
}

long SystemCalls::longest_name(const char* folder) {
  // What pathconf(_PC_NAME_MAX) answers on Linux, without pathconf, whose
  // other answers read the mount table and bring a number parser with them:
  // some 100 KB of a program that must stay under 1 MiB in memory.
  struct statfs info {};
  return ::statfs(folder, &info) == 0 ? static_cast<long>(info.f_namelen) : -1;
}

int SystemCalls::poll(struct pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}

SystemCalls& SystemCalls::real() {
  static SystemCalls calls;
  return calls;
}

void unlink_at_signal(const char* name) { ::unlink(name); }

}  // namespace convrt::files
