// How a result reaches OUT when the system fails it: each call the result
// makes, failed through the seam on real files, without root or mounting.
#include "files/result_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/system_calls.h"
#include "support/program_runner.h"

namespace convrt::files {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

/// The system's calls on real files, each kind failing at its k-th call
/// when asked, writing a few bytes a time so that a result takes many
/// writes. A file named as having an access ACL has one.
class FaultyCalls : public SystemCalls {
 public:
  enum class Call : uint8_t { kNone, kWrite, kFsync, kRename, kFchown, kFallocate, kFtruncate, kClose };

  void fail(Call call, int error, int at = 1) {
    target_ = call;
    error_ = error;
    at_ = at;
  }
  /// Descriptors of `name` answer that the file has an access ACL.
  void give_acl(const std::string& name) { acl_names_.push_back(name); }
  /// Every file made from now on gets an ACL, as a folder's default ACL gives one.
  void acl_for_new_files() { acl_for_new_ = true; }
  /// `name` answers to stat as a character device would.
  void pretend_device(const std::string& name) { device_ = name; }
  /// A failing reservation takes some room first, as a partial one does.
  void grow_before_reservation_fails(off_t by) { partial_growth_ = by; }
  [[nodiscard]] bool failed() const { return failed_; }

  ssize_t write(int fd, const void* data, size_t size) override {
    return hit(Call::kWrite) ? -1 : SystemCalls::write(fd, data, std::min<size_t>(size, kChunk));
  }
  int open(const char* name, int flags, mode_t mode) override {
    const int fd = SystemCalls::open(name, flags, mode);
    if (fd >= 0) {
      acl_[fd] = std::find(acl_names_.begin(), acl_names_.end(), name) != acl_names_.end() ||
                 (acl_for_new_ && (flags & O_CREAT) != 0);
    }
    return fd;
  }
  int close(int fd) override {
    acl_.erase(fd);
    const int result = SystemCalls::close(fd);  // closed either way, as the system does
    return hit(Call::kClose) ? -1 : result;
  }
  ssize_t attribute_size(int fd, const char* name) override {
    if (std::strcmp(name, "system.posix_acl_access") == 0 && acl_[fd]) {
      return 28;
    }
    return SystemCalls::attribute_size(fd, name);
  }
  int stat(const char* name, struct stat* info) override {
    const int result = SystemCalls::stat(name, info);
    if (result == 0 && name == device_) {
      info->st_mode = S_IFCHR | 0666;
    }
    return result;
  }
  int fsync(int fd) override { return hit(Call::kFsync) ? -1 : SystemCalls::fsync(fd); }
  int rename(const char* from, const char* to) override {
    return hit(Call::kRename) ? -1 : SystemCalls::rename(from, to);
  }
  /// Only root may give a file away; this runs as a user who is not.
  int fchown(int fd, uid_t owner, gid_t group) override {
    return hit(Call::kFchown) ? -1 : SystemCalls::fchown(fd, owner, group);
  }
  int fallocate(int fd, off_t at, off_t size) override {
    if (target_ == Call::kFallocate && partial_growth_ > 0) {
      struct stat info {};
      SystemCalls::fstat(fd, &info);
      SystemCalls::ftruncate(fd, info.st_size + partial_growth_);
    }
    if (hit(Call::kFallocate)) {
      const int error = errno;
      errno = 0;  // the error comes back as the result, not in errno
      return error;
    }
    return SystemCalls::fallocate(fd, at, size);
  }
  int ftruncate(int fd, off_t size) override {
    return hit(Call::kFtruncate) ? -1 : SystemCalls::ftruncate(fd, size);
  }

  static constexpr size_t kChunk = 3;

 private:
  bool hit(Call call) {
    if (call != target_ || ++calls_ != at_) {
      return false;
    }
    failed_ = true;
    errno = error_;
    return true;
  }

  Call target_ = Call::kNone;
  int error_ = 0;
  int at_ = 0;
  int calls_ = 0;
  bool failed_ = false;
  bool acl_for_new_ = false;
  off_t partial_growth_ = 0;
  std::string device_;
  std::vector<std::string> acl_names_;
  std::map<int, bool> acl_;
};

using Call = FaultyCalls::Call;

std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

class ResultFileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // In-place rewrites make their result in $TMPDIR: the test's own folder.
    if (const char* before = std::getenv("TMPDIR")) {
      tmpdir_before = before;
    }
    ASSERT_EQ(::setenv("TMPDIR", scratch.path().c_str(), 1), 0);
    out = folder / "out.bin";
  }
  void TearDown() override {
    if (tmpdir_before) {
      ::setenv("TMPDIR", tmpdir_before->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  /// Makes OUT with the old bytes and returns its inode.
  ino_t make_out(const std::vector<uint8_t>& contents) {
    write_file(out, contents);
    EXPECT_EQ(::chmod(out.c_str(), 0640), 0);
    return inode();
  }
  [[nodiscard]] ino_t inode() const {
    struct stat info {};
    EXPECT_EQ(::stat(out.c_str(), &info), 0);
    return info.st_ino;
  }
  [[nodiscard]] mode_t mode() const {
    struct stat info {};
    EXPECT_EQ(::stat(out.c_str(), &info), 0);
    return info.st_mode & 07777;
  }

  /// Makes `result` through the seam and puts it in place.
  void put(FaultyCalls& calls, const std::vector<uint8_t>& result) const {
    ResultFile file(out, std::nullopt, calls);
    file.write(result.data(), result.size());
    file.commit();
  }

  /// Puts `result` through `calls`, which must fail it by `operation`, told as `what`.
  void expect_failure(FaultyCalls& calls, const std::vector<uint8_t>& result, FileOperation operation,
                      const std::string& what) const {
    try {
      put(calls, result);
      ADD_FAILURE() << "no failure reported";
    } catch (const FileError& error) {
      EXPECT_EQ(error.operation, operation);
      EXPECT_EQ(std::string(error.what()), what);
    }
  }

  /// Every name in the two folders: none is left behind by a failure.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const std::string& where : {folder.path(), scratch.path()}) {
      for (const auto& entry : std::filesystem::directory_iterator(where)) {
        found.push_back(entry.path().filename().string());
      }
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  TempFolder folder;   ///< Where OUT is.
  TempFolder scratch;  ///< $TMPDIR.
  std::string out;
  std::optional<std::string> tmpdir_before;
  const std::vector<uint8_t> old_bytes = bytes("the old contents, longer than the new ones are");
  const std::vector<uint8_t> new_bytes = bytes("a wholly new result");
};

TEST_F(ResultFileFaults, AFullDiskAtAnyWriteOfAReplacementLeavesOutAsItWas) {
  const ino_t old_inode = make_out(old_bytes);
  int at = 1;
  for (;; ++at) {
    FaultyCalls calls;
    calls.fail(Call::kWrite, ENOSPC, at);
    try {
      put(calls, new_bytes);
    } catch (const FileError& error) {
      EXPECT_EQ(error.operation, FileOperation::kWrite) << "write " << at;
      EXPECT_EQ(error.error_number, ENOSPC);
      EXPECT_EQ(error.reason, "No space left on device");
      EXPECT_EQ(read_file(out), old_bytes) << "write " << at;
      EXPECT_EQ(inode(), old_inode);
      EXPECT_EQ(names(), std::vector<std::string>{"out.bin"}) << "write " << at;
      continue;
    }
    EXPECT_FALSE(calls.failed());
    break;
  }
  EXPECT_EQ(at - 1, static_cast<int>((new_bytes.size() + FaultyCalls::kChunk - 1) / FaultyCalls::kChunk));
  EXPECT_EQ(read_file(out), new_bytes);
  EXPECT_NE(inode(), old_inode);  // replaced whole
  EXPECT_EQ(mode(), 0640U);
}

TEST_F(ResultFileFaults, AFullDiskAtAnyWriteOfANewFileMakesNoFile) {
  for (int at = 1; at <= 7; ++at) {
    FaultyCalls calls;
    calls.fail(Call::kWrite, ENOSPC, at);
    EXPECT_THROW(put(calls, new_bytes), FileError) << "write " << at;
    EXPECT_TRUE(names().empty()) << "write " << at;
  }
}

TEST_F(ResultFileFaults, AFullDiskAtAnyWriteOfAnInPlaceRewriteIsReported) {
  // The rewrite's own writes have their room reserved: only the result's
  // making can meet a full disk, and it leaves OUT as it was.
  const ino_t old_inode = make_out(old_bytes);
  const int making = static_cast<int>((new_bytes.size() + FaultyCalls::kChunk - 1) / FaultyCalls::kChunk);
  int at = 1;
  for (;; ++at) {
    FaultyCalls calls;
    calls.give_acl(out);
    calls.fail(Call::kWrite, ENOSPC, at);
    try {
      put(calls, new_bytes);
    } catch (const FileError& error) {
      EXPECT_EQ(error.error_number, ENOSPC) << "write " << at;
      if (at <= making) {
        EXPECT_EQ(read_file(out), old_bytes) << "write " << at;
      } else {
        EXPECT_EQ(error.what(), out + ": No space left on device");
      }
      EXPECT_EQ(names(), std::vector<std::string>{"out.bin"}) << "write " << at;
      continue;
    }
    break;
  }
  EXPECT_EQ(at - 1, 2 * making);
  EXPECT_EQ(read_file(out), new_bytes);
  EXPECT_EQ(inode(), old_inode);
}

TEST_F(ResultFileFaults, AFailingFsyncOrRenameLeavesOutAsItWas) {
  const struct {
    Call call;
    FileOperation operation;
  } cases[] = {{Call::kFsync, FileOperation::kStore}, {Call::kRename, FileOperation::kPlace}};
  const ino_t old_inode = make_out(old_bytes);
  for (const auto& test : cases) {
    FaultyCalls calls;
    calls.fail(test.call, EIO);
    expect_failure(calls, new_bytes, test.operation, out + ": Input/output error");
    EXPECT_EQ(read_file(out), old_bytes);
    EXPECT_EQ(inode(), old_inode);
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(ResultFileFaults, OutThatANewFileCannotCopyIsRewrittenInPlace) {
  // A refused fchown (not root), an ACL on OUT, an ACL that the folder
  // gives every new file: a new file could not be what OUT is.
  const std::function<void(FaultyCalls&)> makes_a_copy_unlike[] = {
      [](FaultyCalls& calls) { calls.fail(Call::kFchown, EPERM); },
      [this](FaultyCalls& calls) { calls.give_acl(out); },
      [](FaultyCalls& calls) { calls.acl_for_new_files(); },
  };
  for (const auto& unlike : makes_a_copy_unlike) {
    const ino_t old_inode = make_out(old_bytes);
    FaultyCalls calls;
    unlike(calls);
    put(calls, new_bytes);
    EXPECT_EQ(read_file(out), new_bytes);
    EXPECT_EQ(inode(), old_inode);
    EXPECT_EQ(mode(), 0640U);
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(ResultFileFaults, NoRoomForAnInPlaceRewriteLeavesOutAsItWas) {
  for (const off_t partial : {0, 4096}) {
    const std::vector<uint8_t> shorter = bytes("short");
    const std::vector<uint8_t> longer(3 * old_bytes.size(), 'n');
    const ino_t old_inode = make_out(shorter);
    FaultyCalls calls;
    calls.give_acl(out);
    calls.fail(Call::kFallocate, ENOSPC);
    calls.grow_before_reservation_fails(partial);
    expect_failure(calls, longer, FileOperation::kReserve,
                   out +
                       ": cannot reserve room to rewrite it in place: No space left on device; it is left as "
                       "it was (a file with one link is replaced whole instead)");
    EXPECT_EQ(read_file(out), shorter) << "partial reservation " << partial;
    EXPECT_EQ(inode(), old_inode);
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(ResultFileFaults, AFailingCutOrCloseOfAnInPlaceRewriteIsReported) {
  const struct {
    Call call;
    FileOperation operation;
  } cases[] = {{Call::kFtruncate, FileOperation::kStore}, {Call::kClose, FileOperation::kClose}};
  for (const auto& test : cases) {
    make_out(old_bytes);  // longer than the result: cut after the rewrite
    FaultyCalls calls;
    calls.give_acl(out);
    calls.fail(test.call, EIO);
    expect_failure(calls, new_bytes, test.operation, out + ": Input/output error");
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  }
}

TEST_F(ResultFileFaults, ADeviceIsWrittenWhereItIsAndAFullOneIsReported) {
  // A device is opened by its name when the result is ready, never replaced;
  // its own writes meet the full disk (/dev/full, say).
  const ino_t old_inode = make_out(old_bytes);
  const int making = static_cast<int>((new_bytes.size() + FaultyCalls::kChunk - 1) / FaultyCalls::kChunk);
  {
    FaultyCalls calls;
    calls.pretend_device(out);
    calls.fail(Call::kWrite, ENOSPC, making + 1);
    expect_failure(calls, new_bytes, FileOperation::kWrite, out + ": No space left on device");
    EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
  }
  FaultyCalls calls;
  calls.pretend_device(out);
  put(calls, new_bytes);
  const std::vector<uint8_t> written = read_file(out);
  // Written over from its start, as `>` on a device writes; never cut.
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.begin() + static_cast<long>(new_bytes.size())),
            new_bytes);
  EXPECT_EQ(inode(), old_inode);
  EXPECT_EQ(names(), std::vector<std::string>{"out.bin"});
}

}  // namespace
}  // namespace convrt::files
