// What convrt-dump leaves in the place of OUT, for every kind of OUT, and how
// it reports what it cannot write: the real program on real files.
#include "files/result_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/program_runner.h"

namespace convrt {
namespace {

using testing::read_file;
using testing::write_file;

testing::Run dump(const std::string& folder, const std::vector<std::string>& args,
                  const std::function<void()>& before_exec = {},
                  const std::function<void(int)>& while_running = {}) {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", args, before_exec, while_running);
}

struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

/// No temporary file left anywhere in `folder`.
bool no_leftovers(const std::string& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) {
      return false;
    }
  }
  return true;
}

class ResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = testing::complete_run_log();
    write_file(dir / "in.gym", log);
  }
  testing::TempFolder dir;
  std::vector<uint8_t> log;
};

TEST_F(ResultFileTest, NewFilesTakeTheUmasksMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const std::string out = dir / ("new-" + std::to_string(mask));
    const testing::Run run = dump(dir.path(), {"--raw-log", "in.gym", out}, [mask] { umask(mask); });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(out), log);
    EXPECT_EQ(status_of(out).st_mode & 0777, 0666 & ~mask);
  }
  EXPECT_TRUE(no_leftovers(dir.path()));
}

TEST_F(ResultFileTest, AnExistingFileIsReplacedWholeKeepingItsMode) {
  write_file(dir / "out.gym", std::vector<uint8_t>(5000, 0xEE));
  ASSERT_EQ(chmod((dir / "out.gym").c_str(), 0640), 0);
  const int reader = open((dir / "out.gym").c_str(), O_RDONLY);  // sees the old file to the end
  const testing::Run run = dump(dir.path(), {"--raw-log", "in.gym", "out.gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "out.gym"), log);
  EXPECT_EQ(status_of(dir / "out.gym").st_mode & 07777, 0640U);
  char old_byte = 0;
  EXPECT_EQ(read(reader, &old_byte, 1), 1);
  EXPECT_EQ(static_cast<uint8_t>(old_byte), 0xEE);  // replaced, not rewritten
  close(reader);
  EXPECT_TRUE(no_leftovers(dir.path()));
}

TEST_F(ResultFileTest, LinksKeepTheirShape) {
  write_file(dir / "target.gym", {1, 2, 3});
  ASSERT_EQ(symlink("target.gym", (dir / "soft.gym").c_str()), 0);
  const testing::Run soft = dump(dir.path(), {"--raw-log", "in.gym", "soft.gym"});
  EXPECT_EQ(soft.status, 0) << soft.err;
  EXPECT_TRUE(S_ISLNK(status_of(dir / "soft.gym").st_mode));
  EXPECT_EQ(read_file(dir / "target.gym"), log);

  write_file(dir / "one.gym", {1, 2, 3});
  ASSERT_EQ(link((dir / "one.gym").c_str(), (dir / "two.gym").c_str()), 0);
  const testing::Run hard = dump(dir.path(), {"--raw-log", "in.gym", "two.gym"});
  EXPECT_EQ(hard.status, 0) << hard.err;
  EXPECT_EQ(read_file(dir / "one.gym"), log);  // both names, one file
  EXPECT_EQ(status_of(dir / "one.gym").st_ino, status_of(dir / "two.gym").st_ino);
  EXPECT_TRUE(no_leftovers(dir.path()));
}

TEST_F(ResultFileTest, ADeviceIsWrittenNeverReplaced) {
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod is refused here";
  }
  const testing::Run run = dump(dir.path(), {"--raw-log", "in.gym", "null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(S_ISCHR(status_of(dir / "null").st_mode));
  EXPECT_TRUE(no_leftovers(dir.path()));
}

TEST_F(ResultFileTest, StandardOutputByItsNamesKeepsTheShellsRedirection) {
  write_file(dir / "kept.txt", {'h', 'e', 'a', 'd'});
  const std::string script = std::string(CONVRT_DUMP_BINARY) +
                             " --raw-log in.gym /dev/stdout >> kept.txt && " + CONVRT_DUMP_BINARY +
                             " --raw-log in.gym - >> kept.txt";
  const testing::Run run = testing::run_program_at("/bin/sh", dir.path(), "", {"-c", script});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "kept.txt"), testing::concat({{'h', 'e', 'a', 'd'}, log, log}));
  EXPECT_TRUE(S_ISREG(status_of(dir / "kept.txt").st_mode));
}

TEST_F(ResultFileTest, AFailureLeavesOutUntouched) {
  write_file(dir / "bad.bin", {0, 0, 0, 0, 0, 32, 0xFF});
  write_file(dir / "old.svg", {'o', 'l', 'd'});
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--svg", "old.svg", "bad.bin"}, "bad.bin: malformed stream"},
      {{"--svg", "old.svg", "missing.bin"}, "missing.bin: No such file or directory"},
      {{"--raw-log", "in.gym", "folder"}, "folder: is a folder"},
      {{"--raw-log", "in.gym", "nowhere/out.gym"}, "nowhere/out.gym: No such file or directory"},
  };
  for (const Case& c : cases) {
    const testing::Run run = dump(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(dir / "old.svg"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_TRUE(no_leftovers(dir.path()));
}

TEST_F(ResultFileTest, ASignalRemovesTheTemporaryFileAndEndsTheProgram) {
  // The log comes through a FIFO that stays open, so the result is still
  // being made when the signal comes.
  const std::string fifo = dir / "live.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir / "out.gym", {'o', 'l', 'd'});
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    bool made = false;
    const testing::Run run = dump(dir.path(), {"--raw-log", "live.gym", "out.gym"}, {}, [&](int pid) {
      const int fd = open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
      usleep(200 * 1000);
      made = !no_leftovers(dir.path());
      kill(pid, signal_number);
      usleep(100 * 1000);
      close(fd);
    });
    EXPECT_TRUE(made);
    EXPECT_EQ(run.status, 128 + signal_number);
    EXPECT_EQ(read_file(dir / "out.gym"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_TRUE(no_leftovers(dir.path()));
  }
}

TEST_F(ResultFileTest, EveryWriteToStandardOutputIsChecked) {
  write_file(dir / "run.bin", testing::convert_log(log));
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"run.bin"}, {"--summary", "run.bin"}, {"--log", "in.gym"}, {"--raw-log", "in.gym", "-"}}) {
    const testing::Run run = dump(dir.path(), args, [] {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    });
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << args[0] << ": " << run.err;
  }
}

TEST_F(ResultFileTest, AClosedPipeEndsTheListingSilently) {
  std::vector<uint8_t> long_log;
  for (int i = 0; i < 20000; ++i) {
    long_log.insert(long_log.end(), log.begin(), log.end());
  }
  write_file(dir / "long.gym", long_log);
  const std::string script = std::string(CONVRT_DUMP_BINARY) + " --log long.gym | head -n 3 >/dev/null; " +
                             "echo \"${PIPESTATUS[0]}\"";
  const testing::Run run = testing::run_program_at("/bin/bash", dir.path(), "", {"-c", script});
  EXPECT_EQ(run.out, std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace convrt
