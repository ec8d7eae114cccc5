#include "files/result_file.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/path.h"
#include "files/file_error.h"
#include "files/output_lock.h"
#include "files/signals.h"

namespace convrt::files {

namespace {

/// A refusal of the layer's own, told in its words.
[[noreturn]] void refuse(FileOperation operation, const std::string& out, int error, const std::string& why) {
  throw FileError(operation, out, error, why);
}
/// A failed system call, told by `errno`.
[[noreturn]] void fail(FileOperation operation, const std::string& out) {
  throw FileError(operation, out, errno);
}

std::string base_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string temporary_folder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

/// Where OUT's symbolic links lead, as far as they lead as names: to the
/// descriptor a name on the way names, or else to the last name, which may
/// not exist (the name a new file is to get).
struct Followed {
  std::string path;
  int descriptor = -1;
  bool missing = false;  ///< Nothing has OUT's name, not even a link: a new file is to be made.
};

Followed follow_links(SystemCalls& calls, const std::string& out) {
  constexpr int kMostLinks = 40;  // as the system's own limit
  Followed followed{out};
  for (int hops = 0;; ++hops) {
    followed.descriptor = named_descriptor(followed.path);
    struct stat info {};
    if (followed.descriptor >= 0) {
      return followed;
    }
    if (calls.lstat(followed.path.c_str(), &info) != 0) {
      // Only OUT's own name tells: a link's text may name nothing that
      // `stat` cannot still reach (a pipe's, through /proc).
      followed.missing = hops == 0 && errno == ENOENT;
      return followed;
    }
    if (!S_ISLNK(info.st_mode)) {
      return followed;
    }
    if (hops == kMostLinks) {
      throw FileError(FileOperation::kExamine, out, ELOOP);
    }
    std::array<char, PATH_MAX> text{};
    const ssize_t n = calls.readlink(followed.path.c_str(), text.data(), text.size());
    if (n < 0 || static_cast<size_t>(n) == text.size()) {
      fail(FileOperation::kExamine, out);
    }
    const std::string leads_to(text.data(), static_cast<size_t>(n));
    followed.path = leads_to.starts_with('/') ? leads_to : base::folder_of(followed.path) + "/" + leads_to;
  }
}

bool has_access_acl(SystemCalls& calls, int fd) {
  return calls.attribute_size(fd, "system.posix_acl_access") >= 0;
}

/// Writes all `size` bytes; false, with errno set, for a failure.
bool write_all(SystemCalls& calls, int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = calls.write(fd, data, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

int named_descriptor(const std::string& name) {
  if (name == "-" || name == "/dev/stdout") {
    return 1;
  }
  if (name == "/dev/stderr") {
    return 2;
  }
  constexpr int kMostDigits = 9;
  for (const std::string_view prefix : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/")}) {
    if (!name.starts_with(prefix)) {
      continue;
    }
    const std::string_view digits = std::string_view(name).substr(prefix.size());
    if (digits.empty() || digits.size() > kMostDigits || (digits[0] == '0' && digits.size() > 1) ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
      return -1;
    }
    int fd = 0;
    for (const char digit : digits) {
      fd = fd * 10 + (digit - '0');
    }
    return fd;
  }
  return -1;
}

std::optional<std::string> terminal_named(const std::string& out) {
  const int fd = named_descriptor(out);
  if (fd < 0 || ::isatty(fd) != 1) {
    return std::nullopt;
  }
  return fd == 1 ? "standard output" : fd == 2 ? "standard error" : out;
}

ResultFile::ResultFile(const std::string& out, const std::optional<base::FileIdentity>& input,
                       SystemCalls& calls, bool unnamed)
    : calls_(calls), out_(out), unnamed_(unnamed), in_place_(calls, -1) {
  const Followed followed = follow_links(calls_, out);
  if (followed.descriptor >= 0) {
    take_descriptor(followed.descriptor, input);
    return;
  }
  target_ = followed.path;
  struct stat info {};
  // A name that is not there needs no second look.
  if (followed.missing || calls_.stat(out.c_str(), &info) != 0) {
    if (!followed.missing && errno != ENOENT) {
      fail(FileOperation::kExamine, out);
    }
    is_new_ = true;
    // A new file, made with what `>` would give it: the umask's mode, the
    // folder's group rules.
    kind_ = Kind::kReplace;
    temporary_.emplace(base::folder_of(target_), base_of(target_), 0666, out, calls_, unnamed_);
    return;
  }
  if (S_ISDIR(info.st_mode)) {
    refuse(FileOperation::kOpen, out, EISDIR, "is a folder");
  }
  if (S_ISREG(info.st_mode)) {
    // Told before the open too, so that the input is not even opened to be written.
    if (input == base::identity_of(info)) {
      refuse(FileOperation::kCompare, out, EEXIST, "is the input itself");
    }
    take_regular_file(input);
    return;
  }
  // Opened when the result is ready: a FIFO's open waits for its reader.
  kind_ = Kind::kDirect;
  temporary_.emplace(temporary_folder(), base_of(target_), 0600, temporary_folder(), calls_);
}

void ResultFile::take_descriptor(int fd, const std::optional<base::FileIdentity>& input) {
  const int flags = calls_.get_flags(fd);
  if (flags < 0) {
    refuse(FileOperation::kExamine, out_, errno, "not an open descriptor");
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    refuse(FileOperation::kOpen, out_, EBADF, "not open for writing");
  }
  struct stat info {};
  if (calls_.fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && input == base::identity_of(info)) {
    refuse(FileOperation::kCompare, out_, EEXIST, "is the input itself");
  }
  kind_ = Kind::kDescriptor;
  descriptor_ = fd;
  temporary_.emplace(temporary_folder(), "convrt", 0600, temporary_folder(), calls_);
}

void ResultFile::take_regular_file(const std::optional<base::FileIdentity>& input) {
  // Opened as `>` opens it, but neither created nor emptied: it succeeds
  // exactly when the user may write the file. Not blocking, should a FIFO
  // have taken its place since.
  in_place_.reset(calls_.open(out_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0));
  if (in_place_.fd() < 0) {
    fail(FileOperation::kOpen, out_);
  }
  struct stat info {};
  if (calls_.fstat(in_place_.fd(), &info) != 0 || calls_.set_flags(in_place_.fd(), 0) != 0) {
    fail(FileOperation::kExamine, out_);
  }
  if (!S_ISREG(info.st_mode)) {
    refuse(FileOperation::kExamine, out_, EAGAIN, "changed while it was examined");
  }
  if (input == base::identity_of(info)) {
    refuse(FileOperation::kCompare, out_, EEXIST, "is the input itself");
  }
  if (replace_keeps_all()) {
    kind_ = Kind::kReplace;
    in_place_.close();
    return;
  }
  kind_ = Kind::kInPlace;
  temporary_.emplace(temporary_folder(), base_of(target_), 0600, temporary_folder(), calls_);
}

bool ResultFile::replace_keeps_all() {
  struct stat out {};
  struct stat named {};
  if (calls_.fstat(in_place_.fd(), &out) != 0 || out.st_nlink != 1 ||
      (out.st_mode & (S_ISUID | S_ISGID)) != 0 || has_access_acl(calls_, in_place_.fd()) ||
      calls_.stat(target_.c_str(), &named) != 0 || base::identity_of(named) != base::identity_of(out)) {
    return false;
  }
  try {
    temporary_.emplace(base::folder_of(target_), base_of(target_), 0600, out_, calls_, unnamed_);
  } catch (const base::Error&) {
    return false;  // a writable file in a folder where nothing can be made
  }
  // Whether the new file can be what the old one was is told by trying:
  // only root may give it another owner, and only a member another group.
  const int fd = temporary_->fd();
  struct stat made {};
  if (calls_.fchown(fd, out.st_uid, out.st_gid) == 0 && calls_.fchmod(fd, out.st_mode & 07777) == 0 &&
      calls_.fstat(fd, &made) == 0 && made.st_uid == out.st_uid && made.st_gid == out.st_gid &&
      made.st_mode == out.st_mode && !has_access_acl(calls_, fd)) {
    return true;
  }
  temporary_.reset();
  return false;
}

void ResultFile::write(const uint8_t* data, size_t size) {
  if (!write_all(calls_, temporary_->fd(), data, size)) {
    fail_temporary(FileOperation::kWrite);
  }
}

void ResultFile::fail_temporary(FileOperation operation) const {
  // Named by OUT, as the user named it; a temporary file in $TMPDIR is
  // said to be there, since that is where the room ran out.
  const int error = errno;
  throw FileError(operation, out_, error,
                  kind_ == Kind::kReplace
                      ? ""
                      : std::string(std::strerror(error)) + " (writing its temporary file in " +
                            temporary_folder() + ")");
}

void ResultFile::copy_to(int fd) const {
  std::array<uint8_t, 1 << 16> block{};
  for (off_t at = 0;;) {
    const ssize_t n = calls_.pread(temporary_->fd(), block.data(), block.size(), at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      fail_temporary(FileOperation::kRead);
    }
    if (n == 0) {
      return;
    }
    if (!write_all(calls_, fd, block.data(), static_cast<size_t>(n))) {
      fail(FileOperation::kWrite, out_);
    }
    at += n;
  }
}

void ResultFile::rewrite_in_place() {
  const int fd = in_place_.fd();
  struct stat result {};
  struct stat old {};
  if (calls_.fstat(temporary_->fd(), &result) != 0 || calls_.fstat(fd, &old) != 0) {
    fail(FileOperation::kExamine, out_);
  }
  // Nothing of the file changes until its room is sure, and then no signal
  // stops the rewrite halfway. It is written over, then cut to length.
  const HeldSignals hold;
  if (result.st_size > 0) {
    const int error = calls_.fallocate(fd, 0, result.st_size);
    if (error != 0) {
      struct stat now {};
      if (calls_.fstat(fd, &now) == 0 && now.st_size != old.st_size) {
        (void)!calls_.ftruncate(fd, old.st_size);  // undoes the growth of a partial reservation
      }
      refuse(FileOperation::kReserve, out_, error,
             std::string("cannot reserve room to rewrite it in place: ") + std::strerror(error) +
                 "; it is left as it was (a file with one link is replaced whole instead)");
    }
  }
  if (calls_.lseek(fd, 0, SEEK_SET) != 0) {
    fail(FileOperation::kWrite, out_);
  }
  copy_to(fd);
  if (old.st_size > result.st_size && calls_.ftruncate(fd, result.st_size) != 0) {
    fail(FileOperation::kStore, out_);
  }
  if (!in_place_.close()) {
    fail(FileOperation::kClose, out_);
  }
}

void ResultFile::commit() {
  switch (kind_) {
    case Kind::kDescriptor:
      copy_to(descriptor_);
      return;
    case Kind::kDirect: {
      Descriptor out(calls_, calls_.open(out_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0));
      if (out.fd() < 0) {
        fail(FileOperation::kOpen, out_);
      }
      copy_to(out.fd());
      if (!out.close()) {
        fail(FileOperation::kClose, out_);
      }
      return;
    }
    case Kind::kInPlace:
      rewrite_in_place();
      return;
    case Kind::kReplace:
      if (calls_.fsync(temporary_->fd()) != 0) {
        fail(FileOperation::kStore, out_);
      }
      put_in_place();
      return;
  }
}

bool ResultFile::commit_later() {
  if (kind_ != Kind::kReplace) {
    commit();
    return false;
  }
  return true;
}

void ResultFile::place() { put_in_place(); }

void ResultFile::put_in_place() {
  // Once a stop signal came, nothing more is placed: the hold then waits
  // for the end, and an output not yet placed goes with the program.
  const HeldSignals hold;
  if (is_new_ && place_new()) {
    return;
  }
  // Over a file: renamed, under a temporary name first if it has none. One
  // made meanwhile under a new output's name (by the dialogue, say) is not
  // replaced while another program holds it locked.
  std::optional<OutputLock> lock;
  if (is_new_) {
    lock.emplace(target_, calls_);
  }
  temporary_->give_name();
  if (!temporary_->close()) {
    fail_temporary(FileOperation::kClose);
  }
  if (calls_.rename(temporary_->path().c_str(), target_.c_str()) != 0) {
    fail(FileOperation::kPlace, out_);
  }
  temporary_->placed();
}

bool ResultFile::place_new() {
  if (temporary_->unnamed()) {
    if (!temporary_->link_new(target_)) {
      return false;
    }
    if (!temporary_->close()) {
      fail_temporary(FileOperation::kClose);
    }
    return true;
  }
  if (!temporary_->close()) {
    fail_temporary(FileOperation::kClose);
  }
  if (calls_.rename_new(temporary_->path().c_str(), target_.c_str()) == 0) {
    temporary_->placed();
    return true;
  }
  if (errno != EEXIST) {
    fail(FileOperation::kPlace, out_);
  }
  return false;
}

int ResultFile::ready_descriptor() const { return temporary_->fd(); }

std::string ResultFile::folder() const { return base::folder_of(target_); }

}  // namespace convrt::files
