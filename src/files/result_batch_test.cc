// What a batch of results leaves after a power loss at any moment: each
// rename, the only step that changes what OUT names, is watched through the
// seam for whether every result's bytes were made durable before it.
#include "files/result_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/result_file.h"
#include "files/system_calls.h"
#include "support/program_runner.h"

namespace convrt::files {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

/// The system's calls on real files. A file is durable from the moment a
/// sync of its file system (or its own fsync) returns; every rename checks
/// that what it puts in place is, and records what each name held then.
class WatchedCalls : public SystemCalls {
 public:
  std::vector<std::string> calls;
  std::vector<std::string> faults;
  int sync_error = 0;  ///< Fails every sync of a file system with this.

  ssize_t write(int fd, const void* data, size_t size) override {
    durable_.erase(path_of(fd));
    return SystemCalls::write(fd, data, size);
  }
  int fsync(int fd) override {
    calls.push_back("fsync");
    const int result = SystemCalls::fsync(fd);
    if (result == 0) {
      durable_.insert(path_of(fd));
    }
    return result;
  }
  int sync_file_system(int fd) override {
    calls.push_back("syncfs");
    if (sync_error != 0) {
      errno = sync_error;
      return -1;
    }
    const int result = SystemCalls::sync_file_system(fd);
    if (result == 0) {
      // Every file written so far, whichever folder of this test it is in.
      for (const auto& [fd_open, path] : open_) {
        durable_.insert(path);
      }
    }
    return result;
  }
  int open(const char* name, int flags, mode_t mode) override {
    const int fd = SystemCalls::open(name, flags, mode);
    if (fd >= 0) {
      open_[fd] = std::filesystem::absolute(name).lexically_normal().string();
    }
    return fd;
  }
  int open_unnamed(const char* folder, mode_t mode) override {
    const int fd = SystemCalls::open_unnamed(folder, mode);
    if (fd >= 0) {
      open_[fd] = "unnamed " + std::to_string(fd);
    }
    return fd;
  }
  int link_descriptor(int fd, const char* to) override {
    const std::string name = std::filesystem::path(to).filename().string();
    calls.push_back("link " + (name.starts_with(".") ? std::string("a temporary name") : name));
    if (durable_.count(path_of(fd)) == 0) {
      faults.push_back(std::string(to) + " named a result that was not yet durable");
    }
    const int result = SystemCalls::link_descriptor(fd, to);
    if (result == 0) {
      durable_.insert(std::filesystem::absolute(to).lexically_normal().string());
    }
    return result;
  }
  int rename(const char* from, const char* to) override {
    check_durable("rename", from, to);
    return SystemCalls::rename(from, to);
  }
  int rename_new(const char* from, const char* to) override {
    check_durable("rename_new", from, to);
    return SystemCalls::rename_new(from, to);
  }

 private:
  std::string path_of(int fd) const {
    const auto at = open_.find(fd);
    return at == open_.end() ? "" : at->second;
  }
  void check_durable(const char* call, const char* from, const char* to) {
    calls.push_back(std::string(call) + " " + std::filesystem::path(to).filename().string());
    if (durable_.count(std::filesystem::absolute(from).lexically_normal().string()) == 0) {
      faults.push_back(std::string(to) + " named a result that was not yet durable");
    }
  }

  std::map<int, std::string> open_;  // what was opened, by descriptor, closed or not
  std::set<std::string> durable_;
};

/// A result of `bytes` for `out`, written and left ready.
std::unique_ptr<ResultFile> ready(const std::string& out, const std::vector<uint8_t>& bytes,
                                  SystemCalls& calls) {
  auto result = std::make_unique<ResultFile>(out, std::nullopt, calls, true);
  result->write(bytes.data(), bytes.size());
  EXPECT_TRUE(result->commit_later()) << out;
  return result;
}

class ResultBatchTest : public ::testing::Test {
 protected:
  TempFolder dir;
  WatchedCalls calls;
  const std::vector<uint8_t> old_bytes{1, 2, 3, 4, 5, 6};
  const std::vector<uint8_t> new_bytes{9, 8, 7};
};

TEST_F(ResultBatchTest, EveryResultIsDurableBeforeAnyNameChanges) {
  write_file(dir / "old.bin", old_bytes);
  std::filesystem::create_directory(dir / "other");
  const auto replacing = ready(dir / "old.bin", new_bytes, calls);
  const auto fresh = ready(dir / "new.bin", new_bytes, calls);
  const auto elsewhere = ready(dir / "other/new.bin", new_bytes, calls);
  // Ready is not placed: the old file is whole, the new ones absent.
  EXPECT_EQ(read_file(dir / "old.bin"), old_bytes);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));

  ResultBatch batch(calls);
  batch.add(*replacing);
  batch.add(*fresh);
  batch.add(*elsewhere);
  for (const auto& failure : batch.place_all()) {
    EXPECT_FALSE(failure) << failure->what();
  }
  EXPECT_EQ(calls.faults, std::vector<std::string>{});
  // One sync for the file system of both folders, before the first rename;
  // a new output never goes over a file made meanwhile.
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"syncfs", "link a temporary name", "rename old.bin",
                                                   "link new.bin", "link new.bin"}));
  for (const char* name : {"old.bin", "new.bin", "other/new.bin"}) {
    EXPECT_EQ(read_file(dir / name), new_bytes) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);  // no temporary file left
}

// Results in many folders of a few file systems: one sync for each file
// system, whatever the folders.
TEST_F(ResultBatchTest, OneSyncForEachFileSystem) {
  std::string shared_memory = "/dev/shm/convrt-test-XXXXXX";
  ASSERT_NE(mkdtemp(shared_memory.data()), nullptr) << std::strerror(errno);
  const std::vector<std::string> folders = {dir / "a", dir / "b", shared_memory, dir / "c"};
  std::set<dev_t> file_systems;
  std::vector<std::unique_ptr<ResultFile>> results;
  ResultBatch batch(calls);
  for (const std::string& folder : folders) {
    std::filesystem::create_directories(folder);
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    file_systems.insert(info.st_dev);
    for (const char* name : {"/one.bin", "/two.bin"}) {
      results.push_back(ready(folder + name, new_bytes, calls));
      batch.add(*results.back());
    }
  }
  for (const auto& failure : batch.place_all()) {
    EXPECT_FALSE(failure) << failure->what();
  }
  EXPECT_EQ(std::count(calls.calls.begin(), calls.calls.end(), "syncfs"),
            static_cast<std::ptrdiff_t>(file_systems.size()));
  EXPECT_EQ(calls.faults, std::vector<std::string>{});
  EXPECT_EQ(read_file(shared_memory + "/two.bin"), new_bytes);
  std::filesystem::remove_all(shared_memory);
}

TEST_F(ResultBatchTest, AFailedSyncChangesNoName) {
  write_file(dir / "old.bin", old_bytes);
  calls.sync_error = EIO;
  {
    const auto replacing = ready(dir / "old.bin", new_bytes, calls);
    const auto fresh = ready(dir / "new.bin", new_bytes, calls);
    ResultBatch batch(calls);
    batch.add(*replacing);
    batch.add(*fresh);
    const auto failures = batch.place_all();
    ASSERT_EQ(failures.size(), 2U);
    for (const auto& failure : failures) {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->operation, FileOperation::kStore);
      EXPECT_EQ(failure->error_number, EIO);
    }
    EXPECT_EQ(std::string(failures[0]->what()), dir / "old.bin" + ": " + std::strerror(EIO));
  }
  EXPECT_EQ(calls.calls, std::vector<std::string>{"syncfs"});
  EXPECT_EQ(read_file(dir / "old.bin"), old_bytes);
  EXPECT_FALSE(std::filesystem::exists(dir / "new.bin"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}),
            1);  // the temporary files went
}

TEST_F(ResultBatchTest, AFileMadeMeanwhileUnderANewNameIsReplacedOnlyUnlocked) {
  const auto fresh = ready(dir / "new.bin", new_bytes, calls);
  write_file(dir / "new.bin", old_bytes);  // by another program, after the result was begun
  ResultBatch batch(calls);
  batch.add(*fresh);
  const auto failures = batch.place_all();
  ASSERT_FALSE(failures[0]) << failures[0]->what();
  EXPECT_EQ(calls.calls,
            (std::vector<std::string>{"syncfs", "link new.bin", "link a temporary name", "rename new.bin"}));
  EXPECT_EQ(calls.faults, std::vector<std::string>{});
  EXPECT_EQ(read_file(dir / "new.bin"), new_bytes);
}

TEST_F(ResultBatchTest, ASingleResultIsStillDurableBeforeItsRename) {
  write_file(dir / "old.bin", old_bytes);
  ResultFile result(dir / "old.bin", std::nullopt, calls, true);
  result.write(new_bytes.data(), new_bytes.size());
  result.commit();
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"fsync", "link a temporary name", "rename old.bin"}));
  EXPECT_EQ(calls.faults, std::vector<std::string>{});
  EXPECT_EQ(read_file(dir / "old.bin"), new_bytes);
}

}  // namespace
}  // namespace convrt::files
