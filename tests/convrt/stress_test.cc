// The program under stress, through the real binary: signals at every kind of
// wait, a shell loop stopped by Ctrl-C, a file-size limit, logs that arrive
// live through a FIFO or after the answers on standard input, and a second
// writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "bench_log.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/random_log.h"

namespace convrt {
namespace {

using testing::blocked_in;
using testing::convert_log;
using testing::eventually;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
using testing::write_file;

/// Frames that each change something, ending on a frame end: what a live log
/// has written so far.
std::vector<uint8_t> live_frames(int count) {
  std::vector<uint8_t> frames;
  for (int i = 0; i < count; ++i) {
    // The two hex digits of i become the data byte of the A0 command: i = 90 gives 01 A0 5A.
    // Neighbouring frames thus differ; after 256 frames the values start again at 00.
    const std::vector<uint8_t> frame =
        testing::hex("01A422 01A0" + std::string(1, "0123456789ABCDEF"[(i >> 4) & 15]) +
                     std::string(1, "0123456789ABCDEF"[i & 15]) + " 0128F0 00 012800 00");
    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  return frames;
}

/// The output of the frames written so far: a cut command stands for "no more
/// frames yet".
std::vector<uint8_t> output_so_far(const std::vector<uint8_t>& frames) {
  std::vector<uint8_t> cut = frames;
  // Command 1 needs two more bytes, so this one is incomplete.
  cut.push_back(1);
  return convert_log(cut);
}

bool is_prefix(const std::vector<uint8_t>& part, const std::vector<uint8_t>& whole) {
  // The size is compared first because std::equal reads part.size() bytes from `whole`. An empty
  // part counts as a prefix.
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

/// Waits until `path` holds `size` bytes.
bool wait_for_size(const std::string& path, size_t size) {
  // The size must match exactly; a file that has grown past it does not count.
  return eventually([&] { return read_file(path).size() == size; });
}

/// Waits until the converter `pid` has written the output of the frames a
/// live log holds so far to `path`, and sleeps waiting for more of the log.
bool wait_for_live_output(int pid, const std::string& path, const std::vector<uint8_t>& frames) {
  const size_t size = output_so_far(frames).size();
  // The size alone could be right while the converter still works; asleep in read, it has taken in
  // all that was sent.
  return eventually([&] { return read_file(path).size() == size && blocked_in(pid, {SYS_read}); });
}

bool wait_until_ended(int pid) {
  // Gives up with false when the patience of `eventually` runs out, so a test can still clean up
  // after a converter that hangs.
  return eventually([&] { return testing::ended(pid); });
}

class StressTest : public ::testing::Test {
 protected:
  // EXPECT and not ASSERT, for ASSERT returns without a value and cannot stand in a function that
  // returns a string.
  std::string make_fifo(const std::string& name) {
    const std::string path = dir / name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  TempFolder dir;
};

TEST_F(StressTest, OneSignalEndsAWriteToAStalledReader) {
  const std::vector<uint8_t> log = tools::bench_log(2'000'000, false);
  const std::vector<uint8_t> full = convert_log(log);
  // 4 << 16 is 262,144 bytes, four times the 65,536 of a default Linux pipe, so the converter is
  // bound to stall.
  ASSERT_GT(full.size(), 4U << 16);  // far more than a pipe holds
  write_file(dir / "in.gym", log);
  const std::string fifo = make_fifo("out.fifo");
  // With O_NONBLOCK the open returns although nobody writes yet. The descriptor stays open during
  // the run: without a reader the converter's writes would fail instead of waiting.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  bool ended = false;
  const testing::Run run = run_program(dir.path(), "in.gym\nout.fifo\n", {}, {}, [&](int pid) {
    EXPECT_TRUE(eventually([&] { return blocked_in(pid, {SYS_write, SYS_poll}); }));  // the pipe full
    kill(pid, SIGTERM);
    // Noted before the SIGKILL below, which would end a converter that ignored SIGTERM and so let
    // the run finish. The check on `ended` tells the two apart.
    ended = wait_until_ended(pid);
    kill(pid, SIGKILL);  // no effect on an ended one
  });
  EXPECT_TRUE(ended);
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_NE(run.out.find("\r\n*Break*\r\n"), std::string::npos) << run.out;
  std::vector<uint8_t> got(full.size());
  // Takes what the pipe still holds. An error or an empty pipe gives n <= 0, and `got` becomes
  // empty.
  const ssize_t n = read(reader, got.data(), got.size());
  got.resize(n > 0 ? static_cast<size_t>(n) : 0);
  EXPECT_TRUE(is_prefix(got, full));
  close(reader);
}

TEST_F(StressTest, SignalWhileOpeningAFifo) {
  make_fifo("live.gym");  // nobody ever writes to it
  const testing::Run run = run_program(dir.path(), "live.gym\nout.bin\n", {}, {}, [](int pid) {
    // Opening a FIFO for reading waits for a writer. The C library may use either system call for
    // it, so both are accepted.
    EXPECT_TRUE(eventually([&] { return blocked_in(pid, {SYS_open, SYS_openat}); }));
    kill(pid, SIGINT);
  });
  EXPECT_EQ(run.status, 128 + SIGINT);
  EXPECT_NE(run.out.find("Opening files...\r\n\r\n*Break*\r\n"), std::string::npos) << run.out;
  // The signal interrupts the open, which then fails; that failure must show as a break and not as
  // a file error.
  EXPECT_EQ(run.out.find("access error"), std::string::npos) << run.out;
  // The input is opened first, so a break there comes before the output is created.
  EXPECT_FALSE(testing::exists(dir / "out.bin"));
}

TEST_F(StressTest, CtrlCStopsAShellLoopAtItsFirstFile) {
  make_fifo("a.gym");  // the first conversion waits for it
  write_file(dir / "b.gym", testing::complete_run_log());
  // The first round blocks on a.gym, while b.gym could be converted at once. Whether the loop went
  // on shows in b.bin, in "failed" and in "loop-finished".
  const std::string script = "for f in a b; do printf '%s\\n%s\\n' $f.gym $f.bin | " +
                             std::string(CONVRT_BINARY) + " || echo \"failed: $f\"; done; echo loop-finished";
  // setpgid makes bash the leader of a new process group. The signal to -pid then reaches the
  // shell and its pipeline, but not the test runner.
  const testing::Run run = testing::run_program_at(
      "/bin/bash", dir.path(), "", {"-c", script}, [] { setpgid(0, 0); },
      [](int pid) {
        // The loop's first converter waiting to open its log.
        EXPECT_TRUE(eventually([&] {
          const std::vector<int> converters = testing::children_named(pid, "convrt");
          return converters.size() == 1 && blocked_in(converters[0], {SYS_open, SYS_openat});
        }));
        kill(-pid, SIGINT);  // as a terminal does: the whole foreground group
      });
  // Bash gives up the loop on Ctrl-C if the command it waited for died of SIGINT too. A converter
  // that merely exited with status 130 would let the loop go on to b.gym.
  EXPECT_EQ(run.status, 128 + SIGINT) << run.out;
  EXPECT_NE(run.out.find("*Break*"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("loop-finished"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("failed"), std::string::npos) << run.out;
  EXPECT_FALSE(testing::exists(dir / "b.bin"));
}

TEST_F(StressTest, AFileSizeLimitIsAFullDisk) {
  const std::vector<uint8_t> log = testing::random_log(3, 2000);
  const std::vector<uint8_t> full = convert_log(log);
  ASSERT_GT(full.size(), 300U);
  write_file(dir / "in.gym", log);
  const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n", {}, [] {
    // A write that crosses 300 bytes is cut short there, and the next one raises SIGXFSZ, which
    // kills a process by default. Status 1 and the report show that the converter outlives it.
    const struct rlimit limit = {300, 300};
    setrlimit(RLIMIT_FSIZE, &limit);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\r\nDisk full in module CONVRT   at address 0005:001B\r\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(dir / "out.bin"), std::vector<uint8_t>(full.begin(), full.begin() + 300));
}

TEST_F(StressTest, OutputFlowsWhileALiveLogIsWritten) {
  const std::string fifo = make_fifo("live.gym");
  const std::vector<uint8_t> first = live_frames(40);
  // 40 frames and then 90 more, whose data bytes start again at 00.
  const std::vector<uint8_t> both = testing::concat({first, live_frames(90)});
  bool flowed = false;
  const testing::Run run = run_program(dir.path(), "live.gym\nout.bin\n", {}, {}, [&](int) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    // The log is still open here, so the output has to appear without an end of input. If it does
    // not, the rest is sent all the same and the run can end.
    flowed = wait_for_size(dir / "out.bin", output_so_far(first).size());
    ASSERT_EQ(write(fd, both.data() + first.size(), both.size() - first.size()),
              static_cast<ssize_t>(both.size() - first.size()));
    close(fd);
  });
  EXPECT_TRUE(flowed) << "the events of the first frames were not written before the log went on";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(both));
}

TEST_F(StressTest, AnUncaughtSignalLeavesWhatTheInputReadSoFarMade) {
  const std::string fifo = make_fifo("live.gym");
  const std::vector<uint8_t> frames = live_frames(200);
  // The default action of both signals ends the process at once, with no chance to write out
  // anything held back. The output must therefore be complete before the signal.
  for (const int signal_number : {SIGQUIT, SIGUSR1}) {
    const testing::Run run = run_program(
        dir.path(), "live.gym\nout.bin\n", {},
        [] {
          const struct rlimit none = {0, 0};
          // SIGQUIT would otherwise leave a core dump.
          setrlimit(RLIMIT_CORE, &none);
        },
        [&](int pid) {
          const int fd = open(fifo.c_str(), O_WRONLY);
          ASSERT_GE(fd, 0);
          ASSERT_EQ(write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
          EXPECT_TRUE(wait_for_live_output(pid, dir / "out.bin", frames));
          kill(pid, signal_number);
          EXPECT_TRUE(wait_until_ended(pid));  // before the end of the log
          close(fd);
        });
    EXPECT_EQ(run.status, 128 + signal_number);
    EXPECT_EQ(read_file(dir / "out.bin"), output_so_far(frames)) << signal_number;
  }
}

TEST_F(StressTest, TheLogMayFollowTheAnswersOnStandardInput) {
  const std::vector<uint8_t> log = testing::random_log(8, 3000);
  ASSERT_GT(log.size(), 8192U);
  // Answers and log share one pipe. Bytes that the dialogue read past the second line break and
  // did not hand on would be missing from the start of the log.
  const testing::Run run =
      run_program(dir.path(), "/dev/stdin\nout.bin\n" + std::string(log.begin(), log.end()));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(log));
}

TEST_F(StressTest, LongPipedAnswers) {
  // A long path is kept whole; past 4096 bytes the name is refused.
  std::string folder;
  // Twelve folders of 100 letters and a slash make 1212 bytes, 1218 with in.gym. Each component
  // stays below the usual 255, and mkdir makes one level at a time.
  for (int i = 0; i < 12; ++i) {
    folder += std::string(100, static_cast<char>('a' + i)) + "/";
    ASSERT_EQ(mkdir((dir / folder).c_str(), 0755), 0);
  }
  write_file(dir / (folder + "in.gym"), testing::complete_run_log());
  const testing::Run deep = run_program(dir.path(), folder + "in.gym\n" + folder + "out.bin\n");
  EXPECT_EQ(deep.status, 0) << deep.out;
  EXPECT_EQ(read_file(dir / (folder + "out.bin")), testing::complete_run_output());

  const testing::Run huge = run_program(dir.path(), std::string(100'000, 'x') + "\nout.bin\n");
  EXPECT_EQ(huge.status, 1);
  EXPECT_NE(huge.out.find("\r\nBad file name in module CONVRT   at address "), std::string::npos);
  EXPECT_LT(huge.out.size(), 10000U);  // the echo holds the kept part only
  EXPECT_FALSE(testing::exists(dir / "out.bin"));
}

TEST_F(StressTest, ASecondWriterIsRefused) {
  const std::string fifo = make_fifo("live.gym");
  write_file(dir / "in.gym", testing::complete_run_log());
  const std::vector<uint8_t> frames = live_frames(20);
  testing::Run second;
  const testing::Run first = run_program(dir.path(), "live.gym\nout.bin\n", {}, {}, [&](int) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, frames.data(), frames.size()), static_cast<ssize_t>(frames.size()));
    // Output on disk shows that the first converter has the file open and in use before the second
    // one starts.
    const bool first_is_writing = wait_for_size(dir / "out.bin", output_so_far(frames).size());
    if (first_is_writing) {
      second = run_program(dir.path(), "in.gym\nout.bin\n");
    }
    // Closed before the ASSERT: a failed one returns at once, and with the FIFO still open the
    // first converter would wait for more log without end.
    close(fd);
    ASSERT_TRUE(first_is_writing);
  });
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(frames));  // untouched by the second
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.out.find("\r\nPermission denied in module CONVRT   at address 0003:000D\r\n"),
            std::string::npos)
      << second.out;
}

TEST_F(StressTest, AFlockOnTheOutputIsRespected) {
  write_file(dir / "in.gym", testing::complete_run_log());
  write_file(dir / "out.bin", {1, 2, 3});
  // flock works on a descriptor opened for reading. The lock lasts until the descriptor is closed,
  // so that happens after the run.
  const int fd = open((dir / "out.bin").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);  // in this process; the converter is another
  const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("Permission denied"), std::string::npos) << run.out;
  // The old bytes are still there, so the output is not emptied before the lock is found.
  EXPECT_EQ(read_file(dir / "out.bin"), std::vector<uint8_t>({1, 2, 3}));
  close(fd);
}

}  // namespace
}  // namespace convrt
