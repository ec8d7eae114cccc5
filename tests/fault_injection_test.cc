// Failures beneath the file layer: the k-th call of one kind (read, write,
// open, close, or a query of a file's status) fails, for every k of a small
// conversion, and the program must end with the right message and status,
// the output holding exactly what was written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "base/exit_status.h"
#include "driver/conversion_driver.h"
#include "driver/fatal_error.h"
#include "driver/posix/posix_disk.h"
#include "support/fakes.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

namespace convrt {
namespace {

using testing::FailingCalls;
using testing::ScriptedConsole;

// Each test gets its own folder holding one small random log and, in full, what the reference
// makes of it, so the output of a run with a failing call can be compared byte for byte.
class FaultInjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = testing::random_log(5, 40);
    testing::write_file(dir / "in.gym", log);
    full = testing::reference_convert(log);
  }
  struct Outcome {
    int status;
    std::string shown;
    std::vector<uint8_t> output;
    bool failed;
    size_t written;  ///< What the successful write calls took.
  };
  // One whole conversion in which the k-th call of the target kind, counted from 1, fails with the
  // given error. The console answers the two file names. An output left by an earlier run is not
  // removed here, so a test whose fault may strike before the output is opened has to unlink it
  // first.
  Outcome run(FailingCalls::Target target, int k, int error) {
    ScriptedConsole console({dir / "in.gym", dir / "out.bin"});
    FailingCalls calls(target, k, error);
    driver::posix::PosixDisk disk(calls);
    const int status = driver::ConversionDriver(console, disk).run();
    // The output is read back only after the driver has returned. When the conversion makes fewer
    // than k such calls, failed is false, which is how the loops below learn that they have passed
    // the last call.
    return {status, console.shown, testing::read_file(dir / "out.bin"), calls.failed(), calls.written()};
  }
  // The line start before the message and the module text after it pin the whole message, so a
  // longer one that merely contains it does not pass. The address itself is not compared.
  static bool reports(const std::string& shown, std::string_view message) {
    return shown.find("\r\n" + std::string(message) + " in module CONVRT   at address ") != std::string::npos;
  }

  testing::TempFolder dir;
  std::vector<uint8_t> log;
  std::vector<uint8_t> full;
};

TEST_F(FaultInjectionTest, EveryReadCall) {
  int k = 1;
  // The first k beyond the last read call meets no failure, and that run must be a full,
  // successful conversion.
  for (;; ++k) {
    const Outcome outcome = run(FailingCalls::Target::kRead, k, EIO);
    if (!outcome.failed) {
      EXPECT_EQ(outcome.status, base::kExitSuccess);
      EXPECT_EQ(outcome.output, full);
      break;
    }
    ASSERT_EQ(outcome.status, base::kExitFailure) << k;
    ASSERT_TRUE(reports(outcome.shown, driver::message::kPathFileAccessError)) << k << outcome.shown;
    // The k - 1 reads before the failure brought at most a chunk each, and no more than the log
    // holds. With k = 1 nothing was read, and the output is the five zero bytes alone.
    const size_t readable = std::min(log.size(), (k - 1) * FailingCalls::kReadChunk);
    ASSERT_EQ(outcome.output, testing::reference_convert_until_read_fails(log, readable)) << k;
  }
  // A log of n whole chunks takes at least n reads, so the undisturbed run comes no earlier than k
  // = n + 1. A fault that never struck would end the loop at k = 1.
  EXPECT_GT(k, static_cast<int>(log.size() / FailingCalls::kReadChunk));
}

TEST_F(FaultInjectionTest, EveryWriteCall) {
  // A full disk and an exhausted quota are told with the same message; EIO stands for the other
  // failures.
  for (const int error : {ENOSPC, EDQUOT, EIO}) {
    int k = 1;
    for (;; ++k) {
      const Outcome outcome = run(FailingCalls::Target::kWrite, k, error);
      if (!outcome.failed) {
        EXPECT_EQ(outcome.status, base::kExitSuccess);
        EXPECT_EQ(outcome.output, full);
        break;
      }
      ASSERT_EQ(outcome.status, base::kExitFailure) << k;
      ASSERT_TRUE(reports(outcome.shown,
                          error == EIO ? driver::message::kPathFileAccessError : driver::message::kDiskFull))
          << k << outcome.shown;
      // This has to stop the test before the next line, where a count beyond the full output would
      // put the iterator past its end.
      ASSERT_LE(outcome.written, full.size());
      ASSERT_EQ(outcome.output, std::vector<uint8_t>(full.begin(), full.begin() + outcome.written)) << k;
    }
    EXPECT_GT(k, static_cast<int>(full.size() / FailingCalls::kWriteChunk));
  }
}

// A call interrupted by a signal that asks nothing of the program, or one that
// would block, is made again: the conversion is unchanged.
TEST_F(FaultInjectionTest, InterruptedAndBlockedCallsAreRetried) {
  for (const FailingCalls::Target target : {FailingCalls::Target::kRead, FailingCalls::Target::kWrite}) {
    for (const int error : {EINTR, EAGAIN}) {
      // The calls tried are 1, 4, 7 and 10, so the log must take at least ten reads and ten writes
      // for each fault to strike.
      for (int k = 1; k < 12; k += 3) {
        const Outcome outcome = run(target, k, error);
        // Without this, a run that never met the fault would pass as a successful retry.
        EXPECT_TRUE(outcome.failed);
        EXPECT_EQ(outcome.status, base::kExitSuccess) << k << outcome.shown;
        EXPECT_EQ(outcome.output, full) << k;
      }
    }
  }
}

TEST_F(FaultInjectionTest, OpensAndCloses) {
  struct Case {
    FailingCalls::Target target;
    int k;
    int error;
    std::string_view message;
  };
  // The same error can have two messages: ENOSPC from an open is told as too many files, from the
  // output's close as a full disk.
  const Case cases[] = {
      {FailingCalls::Target::kOpen, 1, EMFILE, driver::message::kTooManyFiles},
      {FailingCalls::Target::kOpen, 1, EACCES, driver::message::kPathFileAccessError},
      {FailingCalls::Target::kOpen, 2, ENFILE, driver::message::kTooManyFiles},
      {FailingCalls::Target::kOpen, 2, ENOSPC, driver::message::kTooManyFiles},
      {FailingCalls::Target::kOpen, 2, EROFS, driver::message::kPathFileAccessError},
      {FailingCalls::Target::kClose, 2, EIO, driver::message::kPathFileAccessError},  // the output's close
      {FailingCalls::Target::kClose, 2, ENOSPC, driver::message::kDiskFull},
  };
  for (const Case& c : cases) {
    // Each case starts without an output, so the bytes of the case before cannot pass for its own.
    unlink((dir / "out.bin").c_str());
    const Outcome outcome = run(c.target, c.k, c.error);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.status, base::kExitFailure) << c.message;
    EXPECT_TRUE(reports(outcome.shown, c.message)) << outcome.shown;
    if (c.target == FailingCalls::Target::kClose) {
      EXPECT_EQ(outcome.output, full);  // every byte written, the failure still told
    }
  }
}

TEST_F(FaultInjectionTest, StatusQueries) {
  struct Case {
    FailingCalls::Target target;
    int k;
    int error;
    std::string_view message;  // empty: the conversion goes on
  };
  // The error decides, not the call: the first kFlock ends the conversion with EWOULDBLOCK, which
  // means that another holds the lock, but not with ENOLCK, which means that no lock can be had.
  const Case cases[] = {
      {FailingCalls::Target::kFstat, 1, EIO, driver::message::kPathFileAccessError},  // the log's
      {FailingCalls::Target::kFstat, 2, EIO, driver::message::kPathFileAccessError},  // the output's
      {FailingCalls::Target::kFtruncate, 1, EIO, driver::message::kPathFileAccessError},
      // Another process's lock, of either kind.
      {FailingCalls::Target::kFlock, 1, EWOULDBLOCK, driver::message::kPermissionDenied},  // on the log
      {FailingCalls::Target::kFlock, 2, EWOULDBLOCK, driver::message::kPermissionDenied},  // on the output
      {FailingCalls::Target::kSetLock, 1, EAGAIN, driver::message::kPermissionDenied},
      {FailingCalls::Target::kSetLock, 1, EACCES, driver::message::kPermissionDenied},
      // Where nobody can tell about locks or the name, nothing stands in the way.
      {FailingCalls::Target::kGetLock, 1, ENOLCK, {}},
      {FailingCalls::Target::kFlock, 1, ENOLCK, {}},
      {FailingCalls::Target::kFlock, 2, ENOLCK, {}},
      {FailingCalls::Target::kSetLock, 1, ENOLCK, {}},
      {FailingCalls::Target::kStat, 1, EACCES, {}},
  };
  for (const Case& c : cases) {
    unlink((dir / "out.bin").c_str());
    const Outcome outcome = run(c.target, c.k, c.error);
    // The cases that go on would prove nothing if their query were never made.
    EXPECT_TRUE(outcome.failed);
    if (c.message.empty()) {
      EXPECT_EQ(outcome.status, base::kExitSuccess) << outcome.shown;
      EXPECT_EQ(outcome.output, full);
    } else {
      EXPECT_EQ(outcome.status, base::kExitFailure) << c.message;
      EXPECT_TRUE(reports(outcome.shown, c.message)) << outcome.shown;
    }
  }
}

TEST_F(FaultInjectionTest, TheLogIsRefusedAsOutputEvenWhenTheFirstLookFails) {
  // Both answers name the log. The failing status query takes away the first chance to notice it,
  // so the refusal has to come from a later comparison.
  ScriptedConsole console({dir / "in.gym", dir / "in.gym"});
  FailingCalls calls(FailingCalls::Target::kStat, 1, EACCES);
  driver::posix::PosixDisk disk(calls);
  EXPECT_EQ(driver::ConversionDriver(console, disk).run(), base::kExitFailure);
  EXPECT_TRUE(calls.failed());
  EXPECT_TRUE(reports(console.shown, driver::message::kSameFile)) << console.shown;
  // The unchanged bytes show that the refusal came before the file was truncated.
  EXPECT_EQ(testing::read_file(dir / "in.gym"), log);
}

TEST_F(FaultInjectionTest, AnyInputIsComparedByItsIdentity) {
  struct stat info {};
  ASSERT_EQ(stat((dir / "in.gym").c_str(), &info), 0);
  const base::FileIdentity same = base::identity_of(info);
  // Here nothing fails and no driver is involved: the disk is handed an input that is not its own,
  // so only the identity that input reports can give the match.
  driver::posix::PosixDisk disk(files::SystemCalls::real());
  try {
    disk.open_output(dir / "in.gym", testing::FakeInput(same));
    ADD_FAILURE() << "the log was opened for writing";
  } catch (const driver::FatalError& error) {
    EXPECT_EQ(error.message, driver::message::kSameFile);
  }
  EXPECT_EQ(testing::read_file(dir / "in.gym"), log);
  // Without an identity there is nothing to compare, and the file is opened.
  disk.open_output(dir / "in.gym", testing::FakeInput(std::nullopt))->close();
  // Opening has truncated the file and nothing was written to it. The log is lost, but only in
  // this test's own folder.
  EXPECT_TRUE(testing::read_file(dir / "in.gym").empty());
}

}  // namespace
}  // namespace convrt
