// Loaded before a program (LD_PRELOAD), makes every file system refuse
// files with no name (open with O_TMPFILE fails with EOPNOTSUPP), as NFS,
// FAT and many FUSE file systems do, so that a test can run the real program
// on the path that makes named temporary files.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

extern "C" {

int open(const char* name, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const auto mode = static_cast<mode_t>(va_arg(arguments, unsigned));
  va_end(arguments);
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  using OpenFunction = int (*)(const char*, int, ...);
  static const auto real_open = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open"));
  return real_open(name, flags, mode);
}

// On 64-bit systems the same call.
int open64(const char* name, int flags, ...) __attribute__((alias("open")));

}  // extern "C"
