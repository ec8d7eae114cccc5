/*
 * Tests how `GrowingOutput` opens, locks and, after an interruption, finishes a file, and how
 * `LiveInput` refuses what it cannot read. The interruption is a counter that fires at a chosen
 * ask, and the system calls write at most three bytes a time, so a write can be stopped at a known
 * byte without signals or threads.
 */
#include "files/growing_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/file_error.h"
#include "files/live_input.h"
#include "support/program_runner.h"

namespace convrt::files {
namespace {

using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// Thrown by `raise`, and a type of its own so that an interruption cannot pass for a `FileError`.
struct Stopped {};

/// An interruption that arrives once `after` has been asked that many times.
struct CountedInterruption : Interruption {
  explicit CountedInterruption(int asked_before) : after(asked_before) {}
  // With `after` at 1 the first ask is answered no (1 > 1) and the second yes (2 > 1). The count
  // is mutable because asking is const.
  [[nodiscard]] bool arrived() const override { return ++asked > after; }
  [[noreturn]] void raise() const override { throw Stopped{}; }
  int after;
  mutable int asked = 0;
};

const CountedInterruption& never() {
  // Static because `GrowingOutput` keeps a reference to its interruption, which must outlive it.
  static const CountedInterruption none(1 << 30);
  return none;
}

/// Real calls that count the opens and write a few bytes a time.
struct SmallWrites : SystemCalls {
  int open(const char* name, int flags, mode_t mode) override {
    ++opens;
    return SystemCalls::open(name, flags, mode);
  }
  ssize_t write(int fd, const void* data, size_t size) override {
    // Short writes make the callers loop: ten bytes take four calls, of 3, 3, 3 and 1.
    return SystemCalls::write(fd, data, std::min<size_t>(size, 3));
  }
  int opens = 0;
};

FileError failure_of(const std::function<void()>& open) {
  try {
    open();
  } catch (const FileError& error) {
    return error;
  }
  ADD_FAILURE() << "no failure";
  // Reached only after the failure is recorded; it gives the caller something to return.
  return FileError(FileOperation::kOpen, "", 0);
}

TEST(GrowingOutput, TheInputIsRefusedBeforeItIsOpened) {
  const TempFolder dir;
  write_file(dir / "in.gym", {1, 2, 3});
  SmallWrites calls;
  const LiveInput input(dir / "in.gym", never(), calls);
  // Counted after the input has been opened through the same calls, so that only a later open
  // would show.
  const int opens = calls.opens;
  const FileError error =
      failure_of([&] { GrowingOutput(dir / "in.gym", input.identity(), never(), calls); });
  EXPECT_EQ(error.operation, FileOperation::kCompare);
  EXPECT_EQ(calls.opens, opens);
  EXPECT_EQ(read_file(dir / "in.gym"), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(GrowingOutput, AnOlderFileIsEmptiedAndHeldLocked) {
  const TempFolder dir;
  write_file(dir / "out.bin", std::vector<uint8_t>(100, 7));
  SmallWrites calls;
  GrowingOutput output(dir / "out.bin", std::nullopt, never(), calls);
  EXPECT_TRUE(read_file(dir / "out.bin").empty());
  // The lock has to hold between two openings in one process, or this one would succeed.
  const FileError error = failure_of([&] { GrowingOutput(dir / "out.bin", std::nullopt, never(), calls); });
  EXPECT_EQ(error.operation, FileOperation::kLock);
  EXPECT_EQ(error.error_number, EACCES);
  output.close();
  GrowingOutput again(dir / "out.bin", std::nullopt, never(), calls);  // the lock went with the close
}

TEST(GrowingOutput, AnInterruptedWriteKeepsItsRestForTheLastWrite) {
  const TempFolder dir;
  SmallWrites calls;
  const CountedInterruption after_one_write(1);
  GrowingOutput output(dir / "out.bin", std::nullopt, after_one_write, calls);
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The first ask lets three bytes out; the second stops the write and keeps the other seven.
  // `stop_blocking` then sends those before the two bytes that follow, twelve in all.
  EXPECT_THROW(output.write(bytes.data(), bytes.size()), Stopped);
  EXPECT_EQ(read_file(dir / "out.bin").size(), 3U);
  output.stop_blocking();
  output.write(bytes.data(), 2);  // no more waiting, nothing lost
  output.close();
  std::vector<uint8_t> expected = bytes;
  expected.insert(expected.end(), {1, 2});
  EXPECT_EQ(read_file(dir / "out.bin"), expected);
}

TEST(LiveInput, AFolderOrAMissingFileIsRefused) {
  const TempFolder dir;
  // The operation tells the two refusals apart: a folder fails when examined, a missing file when
  // opened.
  const FileError folder = failure_of([&] { LiveInput(dir.path(), never()); });
  EXPECT_EQ(folder.operation, FileOperation::kExamine);
  EXPECT_EQ(folder.error_number, EISDIR);
  const FileError missing = failure_of([&] { LiveInput(dir / "none", never()); });
  EXPECT_EQ(missing.operation, FileOperation::kOpen);
  EXPECT_EQ(missing.error_number, ENOENT);
  EXPECT_EQ(std::string(missing.what()), dir / "none: No such file or directory");
}

}  // namespace
}  // namespace convrt::files
