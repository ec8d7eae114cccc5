#include "files/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/error.h"
#include "base/path.h"
#include "files/file_source.h"
#include "files/signals.h"

namespace convrt::files {

namespace {

/// The temporary files to remove should a signal end the program: the only
/// state a signal handler may reach. A slot is claimed by one result at a
/// time (results may be made on several threads) and read by the handler
/// only while it is marked full.
struct TemporarySlot {
  std::array<char, PATH_MAX + 1> path{};
  std::atomic<int> state{0};  ///< kFree, kClaimed (being filled) or kFull.
};
constexpr int kFree = 0;
constexpr int kClaimed = 1;
constexpr int kFull = 2;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
std::array<TemporarySlot, kMostResults> g_temporaries;

extern "C" void remove_temporary_and_die(int number) {
  for (TemporarySlot& slot : g_temporaries) {
    if (slot.state.load() == kFull) {
      ::unlink(slot.path.data());
    }
  }
  std::signal(number, SIG_DFL);
  std::raise(number);
}

/// Claims a slot for `path`; -1 when the path is too long or every slot is
/// taken.
int watch_temporary(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  for (size_t i = 0; i < g_temporaries.size(); ++i) {
    TemporarySlot& slot = g_temporaries[i];
    int expected = kFree;
    if (slot.state.compare_exchange_strong(expected, kClaimed)) {
      std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
      slot.state.store(kFull);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void unwatch_temporary(int slot) {
  if (slot >= 0) {
    g_temporaries[static_cast<size_t>(slot)].state.store(kFree);
  }
}

[[noreturn]] void fail(const std::string& out, const char* what) { throw base::Error(out + ": " + what); }
[[noreturn]] void fail_errno(const std::string& out) { fail(out, std::strerror(errno)); }

/// `path` with its symbolic links followed, as far as they lead: to an
/// existing file, or to the name a new one would have.
std::string follow_links(const std::string& out) {
  constexpr int kMostLinks = 40;  // as the system's own limit
  std::string path = out;
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return path;
    }
    if (hops == kMostLinks) {
      fail(out, "too many symbolic links");
    }
    std::array<char, PATH_MAX> text{};
    const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) == text.size()) {
      fail_errno(out);
    }
    const std::string link(text.data(), static_cast<size_t>(n));
    path = link.starts_with('/') ? link : base::folder_of(path) + "/" + link;
  }
}

/// The descriptor that `-`, `/dev/stdout`, `/dev/stderr` or `/dev/fd/N`
/// names, or -1 for any other name.
int named_descriptor(const std::string& out) {
  if (out == "-" || out == "/dev/stdout") {
    return 1;
  }
  if (out == "/dev/stderr") {
    return 2;
  }
  constexpr std::string_view kPrefix = "/dev/fd/";
  if (!out.starts_with(kPrefix) || out.size() == kPrefix.size() || out.size() > kPrefix.size() + 9) {
    return -1;
  }
  int fd = 0;
  for (const char ch : std::string_view(out).substr(kPrefix.size())) {
    if (ch < '0' || ch > '9') {
      return -1;
    }
    fd = fd * 10 + (ch - '0');
  }
  return fd;
}

/// The process's umask, read without changing it where the system can tell
/// it: changing it for a moment would give the files and folders that other
/// threads make meanwhile the wrong mode.
mode_t process_umask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  unsigned value = 0;
  bool found = false;
  if (status != nullptr) {
    std::array<char, 256> line{};
    while (!found && std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
      found = std::sscanf(line.data(), "Umask: %o", &value) == 1;
    }
    std::fclose(status);
  }
  if (found) {
    return static_cast<mode_t>(value);
  }
  const mode_t old = ::umask(0);
  ::umask(old);
  return old;
}

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

ResultFile::ResultFile(const std::string& out) : out_(out) {
  descriptor_ = named_descriptor(out);
  if (descriptor_ >= 0) {
    if (::fcntl(descriptor_, F_GETFL) < 0) {
      fail(out, "not an open descriptor");
    }
    kind_ = Kind::kDescriptor;
    make_temporary(temporary_folder());
    return;
  }
  target_ = follow_links(out);
  struct stat info {};
  if (::stat(target_.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      fail_errno(out);
    }
    mode_ = 0666 & ~process_umask();
    kind_ = Kind::kReplace;
    make_temporary(base::folder_of(target_));
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    fail(out, "is a folder");
  }
  if (!S_ISREG(info.st_mode)) {
    kind_ = Kind::kDirect;
    make_temporary(temporary_folder());
    return;
  }
  if (info.st_nlink > 1) {
    kind_ = Kind::kInPlace;
    make_temporary(temporary_folder());
    return;
  }
  kind_ = Kind::kReplace;
  mode_ = info.st_mode & 07777;
  owner_ = info.st_uid;
  group_ = info.st_gid;
  keep_owner_ = true;
  try {
    make_temporary(base::folder_of(target_));
  } catch (const base::Error&) {
    // A writable file in a folder where nothing can be made.
    kind_ = Kind::kInPlace;
    make_temporary(temporary_folder());
  }
}

void ResultFile::make_temporary(const std::string& folder) {
  const size_t slash = target_.find_last_of('/');
  const std::string base = kind_ == Kind::kReplace
                               ? target_.substr(slash == std::string::npos ? 0 : slash + 1)
                               : std::string("convrt-dump");
  std::string pattern = folder + "/." + base + ".partial-XXXXXX";
  temporary_fd_ = ::mkstemp(pattern.data());
  if (temporary_fd_ < 0) {
    fail_errno(kind_ == Kind::kReplace ? out_ : pattern);
  }
  temporary_ = pattern;
  unwatch_temporary(slot_);
  slot_ = watch_temporary(temporary_);
}

ResultFile::~ResultFile() {
  if (temporary_fd_ >= 0) {
    ::close(temporary_fd_);
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
  unwatch_temporary(slot_);
}

void ResultFile::copy_to(int fd) const {
  if (::lseek(temporary_fd_, 0, SEEK_SET) != 0) {
    fail_errno(temporary_);
  }
  std::array<char, 1 << 16> block{};
  for (;;) {
    const ssize_t n = ::read(temporary_fd_, block.data(), block.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fail_errno(temporary_);
    }
    if (n == 0) {
      return;
    }
    for (ssize_t at = 0; at < n;) {
      const ssize_t written = ::write(fd, block.data() + at, static_cast<size_t>(n - at));
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0) {
        fail_errno(out_);
      }
      at += written;
    }
  }
}

void ResultFile::commit() {
  switch (kind_) {
    case Kind::kDescriptor:
      copy_to(descriptor_);
      return;
    case Kind::kDirect:
    case Kind::kInPlace: {
      const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | (kind_ == Kind::kInPlace ? O_TRUNC : 0));
      if (fd < 0) {
        fail_errno(out_);
      }
      try {
        copy_to(fd);
      } catch (const base::Error&) {
        ::close(fd);
        throw;
      }
      if (::close(fd) != 0) {
        fail_errno(out_);
      }
      return;
    }
    case Kind::kReplace: {
      if (keep_owner_) {
        (void)!::fchown(temporary_fd_, owner_, group_);  // only an owner's right; the mode matters more
      }
      if (::fchmod(temporary_fd_, mode_) != 0 || ::fsync(temporary_fd_) != 0) {
        fail_errno(out_);
      }
      const int fd = temporary_fd_;
      temporary_fd_ = -1;
      if (::close(fd) != 0) {
        fail_errno(out_);
      }
      if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        fail_errno(out_);
      }
      temporary_.clear();
      unwatch_temporary(slot_);
      slot_ = -1;
      return;
    }
  }
}

void install_result_cleanup() { on_stop_signals(remove_temporary_and_die); }

}  // namespace convrt::files
