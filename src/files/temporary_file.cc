#include "files/temporary_file.h"

#include <climits>
#include <random>
#include <string_view>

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

/// A fresh file under `stem` and random letters, made as `open` with
/// O_CREAT | O_EXCL makes it: the umask (or the folder's default ACL) and
/// the folder's group rules apply, as to any new file.
int create_fresh(SystemCalls& calls, const std::string& stem, mode_t mode, std::string& path) {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device entropy;
  std::uniform_int_distribution<size_t> pick(0, kLetters.size() - 1);
  constexpr int kTries = 100;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    path = stem;
    for (size_t i = 0; i < kRandomLetters; ++i) {
      path += kLetters[pick(entropy)];
    }
    const int fd = calls.open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder, const std::string& base, mode_t mode,
                             const std::string& what, SystemCalls& calls)
    : calls_(calls) {
  // No signal may come between the file's making and its name's watch.
  const HeldSignals hold;
  fd_ = create_fresh(calls_, stem(calls_, folder, base), mode, path_);
  if (fd_ < 0) {
    const int error = errno;
    path_.clear();
    throw FileError(FileOperation::kOpen, what, error);
  }
  try {
    removal_.watch(path_);
  } catch (const base::Error&) {
    calls_.close(fd_);
    calls_.unlink(path_.c_str());
    throw;
  }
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
