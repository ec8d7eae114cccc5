#include "files/temporary_file.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>
#include <thread>

#include "files/file_error.h"

namespace convrt::files {

namespace {

constexpr std::string_view kSuffix = ".partial-";
constexpr size_t kRandomLetters = 6;

/// `folder/.BASE.partial-` with BASE cut to leave room for the dot, the
/// suffix and the random letters within the folder's longest name.
std::string stem(SystemCalls& calls, const std::string& folder, const std::string& base) {
  const long longest = calls.longest_name(folder.c_str());
  const size_t room = longest > 0 ? static_cast<size_t>(longest) : size_t{NAME_MAX};
  const size_t fixed = 1 + kSuffix.size() + kRandomLetters;
  const std::string_view kept = std::string_view(base).substr(0, room > fixed ? room - fixed : 0);
  return folder + "/." + std::string(kept) + std::string(kSuffix);
}

/// Makes something under `stem` and fresh random letters with `make`, which
/// returns what `open` would (a descriptor, or -1 with EEXIST for a name
/// taken), as a file made with O_CREAT | O_EXCL is made: the umask (or the
/// folder's default ACL) and the folder's group rules apply.
template <typename Make>
int make_fresh(const std::string& stem, std::string& path, Make&& make) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // O_EXCL makes the name safe and the tries make it free; the letters only
  // make a clash unlikely, so they need no entropy from the system, which
  // costs more than the file's whole making where many are made at once.
  std::minstd_rand entropy(static_cast<std::minstd_rand::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^
      static_cast<int64_t>(reinterpret_cast<uintptr_t>(&path)) ^
      static_cast<int64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()))));
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    path = stem;
    for (size_t i = 0; i < kRandomLetters; ++i) {
      path += kLetters[pick(entropy)];
    }
    const int result = make(path);
    if (result >= 0 || errno != EEXIST) {
      return result;
    }
  }
  return -1;
}

/// Makes, with `make`, a fresh name beside the result: for the whole of
/// BASE first, and cut to the folder's longest name only when that is too
/// long. Leaves `path` empty on a failure.
template <typename Make>
int make_named(SystemCalls& calls, const std::string& folder, const std::string& base, std::string& path,
               Make&& make) {
  int result = make_fresh(folder + "/." + base + std::string(kSuffix), path, make);
  if (result < 0 && errno == ENAMETOOLONG) {
    result = make_fresh(stem(calls, folder, base), path, make);
  }
  if (result < 0) {
    const int error = errno;
    path.clear();
    errno = error;
  }
  return result;
}

/// Whether a failure to make a file with no name says that the folder's
/// file system cannot, rather than that the file cannot be made at all.
bool unnamed_unsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& base, mode_t mode,
                             const std::string& what, SystemCalls& calls, bool may_be_unnamed)
    : calls_(calls), folder_(folder), base_(base), what_(what) {
  if (may_be_unnamed) {
    fd_ = calls_.open_unnamed(folder.c_str(), mode);
    if (fd_ >= 0) {
      return;
    }
    if (!unnamed_unsupported(errno)) {
      throw FileError(FileOperation::kOpen, what, errno);
    }
  }
  // No signal may come between the file's making and its name's watch.
  const HeldSignals hold;
  const auto create = [&](const std::string& path) {
    return calls_.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
  };
  fd_ = make_named(calls_, folder, base, path_, create);
  if (fd_ < 0) {
    throw FileError(FileOperation::kOpen, what, errno);
  }
  watch();
}

void TemporaryFile::watch() {
  try {
    removal_.watch(path_);
  } catch (const base::Error&) {
    calls_.close(fd_);
    fd_ = -1;
    calls_.unlink(path_.c_str());
    path_.clear();
    throw;
  }
}

bool TemporaryFile::link_new(const std::string& name) {
  if (calls_.link_descriptor(fd_, name.c_str()) == 0) {
    return true;
  }
  if (errno != EEXIST) {
    throw FileError(FileOperation::kPlace, what_, errno);
  }
  return false;
}

void TemporaryFile::give_name() {
  if (!path_.empty() || fd_ < 0) {
    return;
  }
  const HeldSignals hold;
  const auto link = [&](const std::string& path) { return calls_.link_descriptor(fd_, path.c_str()); };
  if (make_named(calls_, folder_, base_, path_, link) < 0) {
    throw FileError(FileOperation::kPlace, what_, errno);
  }
  watch();
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) {
    calls_.close(fd_);
  }
  if (!path_.empty()) {
    calls_.unlink(path_.c_str());
  }
}

bool TemporaryFile::close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || calls_.close(fd) == 0;
}

void TemporaryFile::placed() {
  removal_.forget();
  path_.clear();
}

}  // namespace convrt::files
