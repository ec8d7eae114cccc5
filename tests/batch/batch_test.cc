// The batch converter as its users meet it: the real convrt-batch on real
// files, checked against the two steps it replaces (convrt-dump --raw-log,
// then the dialogue) and against the reference conversion.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "log_writer.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "support/screen.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

namespace fs = std::filesystem;
using testing::concat;
using testing::exists;
using testing::hex;
using testing::read_file;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

testing::Run batch(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& input = "", const std::function<void(int)>& while_running = {}) {
  return testing::run_program_at(CONVRT_BATCH_BINARY, folder, input, args, {}, while_running);
}

/// What the two steps write for `log` in `folder`: the inspector's raw log,
/// then the dialogue on it.
Bytes two_steps(const std::string& folder, const std::string& log,
                const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"--raw-log"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--", log, "two-steps.gym"});
  const testing::Run raw = testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", args);
  EXPECT_EQ(raw.status, 0) << raw.err;
  const testing::Run converted = testing::run_program(folder, "two-steps.gym\ntwo-steps.bin\n");
  EXPECT_EQ(converted.status, 0) << converted.out;
  Bytes out = read_file(folder + "/two-steps.bin");
  fs::remove(folder + "/two-steps.gym");
  fs::remove(folder + "/two-steps.bin");
  return out;
}

/// A header of 256 bytes, which the converter skips for its first byte "G".
Bytes gym_header() {
  Bytes header(256, 0x20);
  header[0] = 'G';
  return header;
}

/// Every kind of log, by a name that says nothing of its kind.
struct Log {
  const char* name;
  Bytes bytes;
  Bytes raw;  ///< Its commands alone, as --raw-log writes them.
};

std::vector<Log> every_kind() {
  const Bytes tune = tools::example_tune();
  const Bytes music = testing::random_log(3, 3000);
  const Bytes vgm = tools::example_tune_vgm();
  return {
      {"plain", tune, tune},
      {"headed", concat({gym_header(), music}), concat({gym_header(), music})},
      {"gymx", concat({tools::gymx_header(0), music}), music},
      {"packed", concat({tools::gymx_header(static_cast<uint32_t>(music.size())), tools::zlib_packed(music)}),
       music},
      {"gzipped", tools::gzipped(tune), tune},
      {"vgm", vgm, {}},
      {"vgz", tools::gzipped(vgm), {}},
      {"empty", {}, {}},
      {"short header", hex("47 01 28"), hex("47 01 28")},
  };
}

class BatchTest : public ::testing::Test {
 protected:
  testing::TempFolder dir;
};

TEST_F(BatchTest, EveryKindOfLogAsTheTwoStepsWriteIt) {
  for (const Log& log : every_kind()) {
    write_file(dir / (std::string(log.name) + ".log"), log.bytes);
  }
  std::vector<std::string> args = {"-j", "3"};
  for (const Log& log : every_kind()) {
    args.push_back(std::string(log.name) + ".log");
  }
  const testing::Run run = batch(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "convrt-batch: 9 converted, 0 passed over, 0 failed\n");
  for (const Log& log : every_kind()) {
    const Bytes out = read_file(dir / (std::string(log.name) + ".bin"));
    EXPECT_EQ(out, two_steps(dir.path(), std::string(log.name) + ".log")) << log.name;
    if (!log.raw.empty() || log.bytes.empty()) {
      EXPECT_EQ(out, testing::reference_convert(log.raw)) << log.name;
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 18);
}

TEST_F(BatchTest, AnyFileNameWorks) {
  const Bytes tune = tools::example_tune();
  const Bytes expected = testing::reference_convert(tune);
  const std::vector<std::string> names = {
      "[01] intro.gym",  "x=1.gym",  "a,b.gym", "it's \"it\"; ok.vgz", "caf\xC3\xA9 \xE6\x9B\xB2.gym",
      "latin1 \xE9.gym", "-dash.gym"};
  std::vector<std::string> args = {"--"};
  for (const std::string& name : names) {
    write_file(dir / name, name.ends_with(".vgz") ? tools::gzipped(tune) : tune);
    args.push_back(name);
  }
  const testing::Run run = batch(dir.path(), args);
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& name : names) {
    EXPECT_EQ(read_file(dir / (name.substr(0, name.size() - 4) + ".bin")), expected) << name;
  }
}

TEST_F(BatchTest, MessagesNameTheFileOnOneLineEscaped) {
  write_file(dir / "bad\x01\n\xE9.gym", concat({tools::gymx_header(100), hex("00 01 02")}));
  const testing::Run run = batch(dir.path(), {"bad\x01\n\xE9.gym"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("convrt-batch: bad\\x01\\x0A\\xE9.gym: the packed commands "), 0U) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_FALSE(exists(dir / "bad\x01\n\xE9.bin"));
}

TEST_F(BatchTest, StandardInputAndOutput) {
  const Bytes vgz = tools::gzipped(tools::example_tune_vgm());
  write_file(dir / "song.vgz", vgz);
  const Bytes expected = two_steps(dir.path(), "song.vgz");
  const testing::Run out = batch(dir.path(), {"-o", "-", "song.vgz"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(Bytes(out.out.begin(), out.out.end()), expected);
  const testing::Run both = batch(dir.path(), {"-o", "-", "-"}, std::string(vgz.begin(), vgz.end()));
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(Bytes(both.out.begin(), both.out.end()), expected);
  EXPECT_FALSE(exists(dir / "song.bin"));
}

TEST_F(BatchTest, FoldersMirroredUnderTheOutputFolder) {
  const Bytes tune = tools::example_tune();
  fs::create_directories(dir / "logs/a/b");
  fs::create_directories(dir / "elsewhere");
  write_file(dir / "logs/top.gym", tune);
  write_file(dir / "logs/a/b/deep.VGZ", tools::gzipped(tools::example_tune_vgm()));
  write_file(dir / "logs/a/x.GymX", concat({tools::gymx_header(0), tune}));
  write_file(dir / "logs/a/notes.txt", hex("01 02 03"));
  write_file(dir / "logs/a/noext", tune);
  write_file(dir / "elsewhere/linked.gym", tune);
  fs::create_directory_symlink("../elsewhere", dir / "logs/a/link");
  const testing::Run run = batch(dir.path(), {"-r", "-d", "out/streams", "logs"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "out/streams/top.bin"), testing::reference_convert(tune));
  EXPECT_EQ(read_file(dir / "out/streams/a/x.bin"), testing::reference_convert(tune));
  EXPECT_EQ(read_file(dir / "out/streams/a/b/deep.bin"), two_steps(dir.path(), "logs/a/b/deep.VGZ"));
  std::vector<std::string> made;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
    if (entry.is_regular_file()) {
      made.push_back(fs::relative(entry.path(), dir / "out").string());
    }
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"streams/a/b/deep.bin", "streams/a/x.bin", "streams/top.bin"}));
  // Without -d each output lands beside its input.
  const testing::Run beside = batch(dir.path(), {"-r", "logs"});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(exists(dir / "logs/a/b/deep.bin"));
  EXPECT_TRUE(exists(dir / "logs/top.bin"));
  EXPECT_FALSE(exists(dir / "elsewhere/linked.bin"));
  // Without -r a folder is an error for that FILE alone.
  const testing::Run folder = batch(dir.path(), {"logs", "logs/top.gym"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_NE(folder.err.find("convrt-batch: logs: is a folder"), std::string::npos) << folder.err;
  EXPECT_NE(folder.err.find("1 converted, 0 passed over, 1 failed"), std::string::npos) << folder.err;
}

TEST_F(BatchTest, ABrokenLogAmongGoodOnes) {
  const Bytes tune = tools::example_tune();
  Bytes broken = tools::gzipped(tools::example_tune_vgm());
  broken[broken.size() / 2] ^= 0x55;
  write_file(dir / "a.gym", tune);
  write_file(dir / "b.vgz", broken);
  write_file(dir / "c.vgz", tools::gzipped(tune));
  write_file(dir / "b.bin", hex("0102030405"));
  const testing::Run run = batch(dir.path(), {"-j", "2", "a.gym", "b.vgz", "c.vgz"});
  EXPECT_EQ(run.status, 1);
  const testing::Run raw =
      testing::run_program_at(CONVRT_DUMP_BINARY, dir.path(), "", {"--raw-log", "b.vgz", "x"});
  ASSERT_EQ(raw.err.find("convrt-dump: "), 0U);
  EXPECT_EQ(run.err,
            "convrt-batch: " + raw.err.substr(13) + "convrt-batch: 2 converted, 0 passed over, 1 failed\n");
  EXPECT_EQ(read_file(dir / "b.bin"), hex("0102030405"));
  EXPECT_EQ(read_file(dir / "a.bin"), testing::reference_convert(tune));
  EXPECT_EQ(read_file(dir / "c.bin"), testing::reference_convert(tune));
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
  }
}

TEST_F(BatchTest, AnOutputThatIsItsOwnInputIsRefused) {
  const Bytes tune = tools::example_tune();
  write_file(dir / "song.gym", tune);
  fs::create_symlink("song.gym", dir / "link");
  for (const std::string out : {"song.gym", "link", "./song.gym", "/proc/self/fd/3"}) {
    const testing::Run run = testing::run_program_at(
        CONVRT_BATCH_BINARY, dir.path(), "", {"-o", out, "song.gym"}, [&] { ::open("song.gym", O_RDWR); });
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_EQ(run.err, "convrt-batch: song.gym: " + out + ": is the input itself\n");
    EXPECT_EQ(read_file(dir / "song.gym"), tune) << out;
  }
}

TEST_F(BatchTest, ALockedOutputIsLeftAlone) {
  write_file(dir / "song.gym", tools::example_tune());
  write_file(dir / "song.bin", hex("0102"));
  const int held = ::open((dir / "song.bin").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  const testing::Run run = batch(dir.path(), {"song.gym"});
  ::close(held);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "convrt-batch: song.gym: song.bin: locked by another program\n");
  EXPECT_EQ(read_file(dir / "song.bin"), hex("0102"));
}

TEST_F(BatchTest, AFailedWriteNamesTheOutputNotItsTemporaryFile) {
  write_file(dir / "a.gym", testing::random_log(7, 20000));
  write_file(dir / "b.gym", tools::example_tune());
  const testing::Run run =
      testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "", {"a.gym", "b.gym"}, [] {
        const struct rlimit limit = {1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
      });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "convrt-batch: a.gym: a.bin: " + std::string(std::strerror(EFBIG)) +
                         "\nconvrt-batch: 1 converted, 0 passed over, 1 failed\n");
  EXPECT_FALSE(exists(dir / "a.bin"));
  EXPECT_TRUE(exists(dir / "b.bin"));
}

TEST_F(BatchTest, OutputsClashByTheFolderTheyAreIn) {
  // Two names of one folder, by links or by a ".." after a link, name one
  // output; the clash is found before anything is converted.
  fs::create_directories(dir / "d/sub");
  fs::create_directories(dir / "e");
  fs::create_symlink("d", dir / "l");
  fs::create_symlink("d", dir / "alias");
  fs::create_symlink("d/sub", dir / "s");
  fs::create_symlink("../d", dir / "e/up");
  const Bytes tune = tools::example_tune();
  for (const char* name : {"d/x.gym", "d/x.vgm", "x.gym", "y.gym", "d/sub/z.gym"}) {
    write_file(dir / name, tune);
  }
  write_file(dir / "d/linked.bin", hex("01"));
  ASSERT_EQ(::link((dir / "d/linked.bin").c_str(), (dir / "d/other.bin").c_str()), 0);
  const std::vector<std::vector<std::string>> clashes = {
      {"d/x.gym", "l/x.vgm"},
      {"l/x.gym", "alias/x.vgm"},
      {"d/x.gym", "s/../x.vgm"},
      {"e/up/x.gym", "d/x.vgm"},
      {"-d", "l", "x.gym", "d/x.vgm"},
      {"-d", "alias/new", "x.gym", "-o"},
      {"-d", "l/new/../new", "d/x.gym", "x.gym"},
  };
  for (std::vector<std::string> args : clashes) {
    if (args.back() == "-o") {
      args.back() = "l/x.gym";  // with -d, two files of one name in one new folder
    }
    const testing::Run run = batch(dir.path(), args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args) << run.err;
    EXPECT_NE(run.err.find(" would both write "), std::string::npos) << run.err;
  }
  EXPECT_FALSE(exists(dir / "d/x.bin"));
  EXPECT_FALSE(exists(dir / "x.bin"));
  EXPECT_FALSE(exists(dir / "d/new"));
  // Hard links are one file too.
  write_file(dir / "d/linked.gym", tune);
  write_file(dir / "d/other.gym", tune);
  EXPECT_EQ(batch(dir.path(), {"d/linked.gym", "d/other.gym"}).status, 2);
  EXPECT_EQ(read_file(dir / "d/linked.bin"), hex("01"));
  // A ".." after a link leads where the system leads it, not where the
  // letters do: s/../y is d/y, not y.
  const testing::Run apart = batch(dir.path(), {"y.gym", "s/../y.gym", "s/z.gym"});
  EXPECT_EQ(apart.status, 1) << apart.err;  // d/y.gym does not exist
  EXPECT_EQ(apart.err,
            "convrt-batch: s/../y.gym: No such file or directory\n"
            "convrt-batch: 2 converted, 0 passed over, 1 failed\n");
  EXPECT_TRUE(exists(dir / "y.bin"));
  EXPECT_TRUE(exists(dir / "d/sub/z.bin"));
}

TEST_F(BatchTest, ADeviceOrAPipeNeedsANamedOutput) {
  // Links in the test's folder lead to them, so that no output could ever
  // be made in /dev.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null");
  fs::create_symlink("/dev/stdin", dir / "stdin");
  fs::create_symlink("/dev/fd/0", dir / "fd0");
  for (const char* input : {"fifo", "null", "stdin", "fd0"}) {
    const testing::Run run = batch(dir.path(), {input});
    EXPECT_EQ(run.status, 2) << input << run.err;
    EXPECT_EQ(run.err,
              std::string("convrt-batch: ") + input +
                  " is not a regular file (a device, a pipe or a descriptor): its output needs -o OUT "
                  "or -d DIR\nTry 'convrt-batch --help' for more.\n");
    EXPECT_FALSE(exists(dir / (std::string(input) + ".bin")));
  }
  // Named, it converts: the tune from standard input, nothing from /dev/null.
  const Bytes tune = tools::example_tune();
  const testing::Run named =
      batch(dir.path(), {"-o", "piped.bin", "stdin"}, std::string(tune.begin(), tune.end()));
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(read_file(dir / "piped.bin"), testing::reference_convert(tune));
  const testing::Run placed = batch(dir.path(), {"-d", "out", "null"});
  EXPECT_EQ(placed.status, 0) << placed.err;
  EXPECT_TRUE(exists(dir / "out/null.bin"));
}

/// Runs as nobody from here on when root, so that permissions hold.
void drop_root() {
  constexpr uid_t kNobody = 65534;
  if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
                           ::setresuid(kNobody, kNobody, kNobody) != 0)) {
    ::_exit(126);
  }
}

TEST_F(BatchTest, TheFolderWalkTellsWhatItCannotSee) {
  const Bytes tune = tools::example_tune();
  fs::create_directories(dir / "logs/locked/sub");
  fs::create_directories(dir / "empty/none");
  fs::create_directories(dir / "out");
  write_file(dir / "logs/a.gym", tune);
  write_file(dir / "logs/locked/b.gym", tune);
  write_file(dir / "logs/locked/sub/c.gym", tune);
  write_file(dir / "empty/none/notes.txt", hex("01"));
  fs::create_symlink("nothing.gym", dir / "logs/dangling.gym");
  // Listed, but not searched: its names are known, not what they are.
  for (const char* folder : {"", "/logs", "/logs/locked/sub", "/empty", "/empty/none"}) {
    ::chmod((dir.path() + folder).c_str(), 0755);
  }
  ::chmod((dir / "logs/locked").c_str(), 0444);
  ::chmod((dir / "out").c_str(), 0777);
  const testing::Run run = testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "",
                                                   {"-r", "-d", "out", "logs", "empty"}, drop_root);
  ::chmod((dir / "logs/locked").c_str(), 0755);
  EXPECT_EQ(run.status, 1);
  const std::string denied = std::strerror(EACCES);
  EXPECT_EQ(run.err,
            "convrt-batch: logs/dangling.gym: cannot look it up: " + std::string(std::strerror(ENOENT)) +
                "\nconvrt-batch: logs/locked/b.gym: cannot look it up: " + denied +
                "\nconvrt-batch: logs/locked/sub: cannot look it up: " + denied +
                "\nconvrt-batch: no logs in empty\n"
                "convrt-batch: 1 converted, 0 passed over, 4 failed\n");
  EXPECT_TRUE(exists(dir / "out/a.bin"));
  // One folder with no logs: the message, and a failure.
  const testing::Run none = batch(dir.path(), {"-r", "empty"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "convrt-batch: no logs in empty\n");
}

TEST_F(BatchTest, ALogDeeperThanTheLongestPathIsAFailure) {
  // Folders of 200-letter names, 25 deep: the path of the deepest folders,
  // and of the log, is longer than PATH_MAX. Made and removed folder by
  // folder from inside, as no name of them may be used whole.
  constexpr int kDepth = 25;
  const std::string part(200, 'f');
  std::vector<int> folders = {::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  ASSERT_GE(folders.back(), 0);
  for (int i = 0; i <= kDepth; ++i) {
    const char* name = i == 0 ? "deep" : part.c_str();
    ASSERT_EQ(::mkdirat(folders.back(), name, 0755), 0);
    folders.push_back(::openat(folders.back(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  const Bytes tune = tools::example_tune();
  const int log = ::openat(folders.back(), "song.gym", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::write(log, tune.data(), tune.size()), static_cast<ssize_t>(tune.size()));
  ::close(log);
  const testing::Run run = batch(dir.path(), {"-r", "deep"});
  EXPECT_EQ(run.status, 1);
  // The first part of the way that passes the longest path is named.
  EXPECT_NE(run.err.find(": cannot look it up: " + std::string(std::strerror(ENAMETOOLONG)) + "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  ::unlinkat(folders.back(), "song.gym", 0);
  for (size_t i = folders.size() - 1; i > 0; --i) {
    ::close(folders[i]);
    ::unlinkat(folders[i - 1], i == 1 ? "deep" : part.c_str(), AT_REMOVEDIR);
  }
  ::close(folders[0]);
}

TEST_F(BatchTest, UsageErrors) {
  write_file(dir / "a.gym", tools::example_tune());
  write_file(dir / "a.vgm", tools::example_tune_vgm());
  fs::create_directories(dir / "one");
  fs::create_directories(dir / "two");
  write_file(dir / "one/s.gym", tools::example_tune());
  write_file(dir / "two/s.vgz", tools::gzipped(tools::example_tune()));
  const std::vector<std::vector<std::string>> cases = {
      {"-d", "out"},
      {"-r"},
      {"a.gym", "a.vgm"},
      {"-d", "out", "one/s.gym", "two/s.vgz"},
      {"-r", "-d", "out", "one", "two"},
      {"a.gym", "./a.gym"},
      {"-o", "x.bin", "a.gym", "a.vgm"},
      {"-o", "x.bin", "-r", "a.gym"},
      {"-o", "x.bin", "-d", "out", "a.gym"},
      {"-", "a.gym"},
      {"-d", "out", "-"},
      {"-j", "0", "a.gym"},
      {"-j", "x", "a.gym"},
      {"--loops", "256", "a.vgm"},
      {"--max-output", "-1", "a.vgm"},
      {"--max-output", "1k", "a.vgm"},
      {"--max-frames", "", "a.vgm"},
      {"a.vgm", "--max-frames"},
      {"-x", "a.gym"},
      {"a.gym", "-o"},
  };
  for (const std::vector<std::string>& args : cases) {
    const testing::Run run = batch(dir.path(), args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.err.find("convrt-batch: "), 0U) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'convrt-batch --help' for more.\n")) << run.err;
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
  EXPECT_FALSE(exists(dir / "a.bin"));
  EXPECT_FALSE(exists(dir / "x.bin"));
  EXPECT_FALSE(exists(dir / "out"));
}

TEST_F(BatchTest, KeepingExistingOutputsAndLoops) {
  write_file(dir / "a.gym", tools::example_tune());
  write_file(dir / "a.bin", hex("01"));
  write_file(dir / "song.vgm", tools::looping_vgm());
  const testing::Run kept = batch(dir.path(), {"-n", "-v", "a.gym", "song.vgm"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(read_file(dir / "a.bin"), hex("01"));
  EXPECT_NE(kept.err.find("convrt-batch: a.gym: passed over: a.bin exists\n"), std::string::npos) << kept.err;
  EXPECT_NE(kept.err.find("1 converted, 1 passed over, 0 failed"), std::string::npos) << kept.err;
  const testing::Run quiet = batch(dir.path(), {"-n", "-q", "a.gym"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const testing::Run looped = batch(dir.path(), {"--loops", "40", "-o", "looped.bin", "song.vgm"});
  EXPECT_EQ(looped.status, 0) << looped.err;
  EXPECT_EQ(looped.err, "");
  EXPECT_EQ(read_file(dir / "looped.bin"), two_steps(dir.path(), "song.vgm", {"--loops", "40"}));
  EXPECT_NE(read_file(dir / "looped.bin"), read_file(dir / "song.bin"));
  const Bytes vgm = tools::looping_vgm();
  const testing::Run piped =
      batch(dir.path(), {"--loops", "1", "-o", "piped.bin", "-"}, std::string(vgm.begin(), vgm.end()));
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(
      piped.err,
      "convrt-batch: standard input: --loops reads the log again from its loop point, which a pipe cannot "
      "give\n");
  EXPECT_FALSE(exists(dir / "piped.bin"));
}

TEST_F(BatchTest, WarningsAndTheVerboseLine) {
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.write(1, 0xA6, 0x22);  // channel 6
  writer.write(1, 0x3E, 0x01);  // channel 6
  writer.write(0, 0x28, 0x06);  // channel 6's key
  writer.write(0, 0x2B, 0x80);
  writer.write(0, 0x2A, 0x10);
  writer.write(0, 0x2A, 0x11);
  writer.wait(735 * 60);
  writer.commands().insert(writer.commands().end(),
                           {0x50, 0x9F, 0x50, 0xBF, 0xA2, 0x30, 0x05});  // PSG twice; a second chip
  writer.end();
  write_file(dir / "s.vgm", writer.bytes());
  const testing::Run loud = batch(dir.path(), {"-v", "s.vgm"});
  EXPECT_EQ(loud.status, 0) << loud.err;
  const testing::Run raw =
      testing::run_program_at(CONVRT_DUMP_BINARY, dir.path(), "", {"--raw-log", "s.vgm", "x"});
  ASSERT_NE(raw.err, "");
  std::string warnings;
  for (size_t at = 0; at < raw.err.size();) {
    const size_t end = raw.err.find('\n', at) + 1;
    warnings += "convrt-batch: " + raw.err.substr(at + 13, end - at - 13);
    at = end;
  }
  // The frames and duration as the inspector's summary counts them.
  const testing::Run summary =
      testing::run_program_at(CONVRT_DUMP_BINARY, dir.path(), "", {"--summary", "s.bin"});
  const size_t frames_at = summary.out.find("frames   ");
  ASSERT_NE(frames_at, std::string::npos) << summary.out;
  const std::string frames =
      summary.out.substr(frames_at + 9, summary.out.find(' ', frames_at + 9) - frames_at - 9);
  const size_t open = summary.out.find('(', frames_at);
  const std::string duration = summary.out.substr(open + 1, summary.out.find(' ', open) - open - 1);
  const std::string verbose = "convrt-batch: s.vgm: " + frames + " frames (" + duration + "), " +
                              std::to_string(writer.bytes().size()) + " bytes in, " +
                              std::to_string(read_file(dir / "s.bin").size()) +
                              " bytes out; left out: 3 channel-6 writes, 2 DAC samples, 1 DAC switch write, "
                              "2 PSG writes, 1 write to a "
                              "second YM2612 or PSG\n";
  EXPECT_EQ(loud.err, warnings + verbose);
  const testing::Run quiet = batch(dir.path(), {"-q", "s.vgm"});
  EXPECT_EQ(quiet.err, "");
}

TEST_F(BatchTest, OneJobOrEightWriteTheSameBytesAndMessages) {
  fs::create_directories(dir / "logs/sub");
  for (uint32_t i = 0; i < 24; ++i) {
    const Bytes log = testing::random_log(100 + i, 200 + 50 * static_cast<int>(i));
    const std::string name = "logs/" + std::string(i % 3 == 0 ? "sub/" : "") + "log" + std::to_string(i);
    write_file(dir / (name + (i % 2 == 0 ? ".gym" : ".vgz")), i % 2 == 0 ? log : tools::gzipped(log));
  }
  write_file(dir / "logs/sub/broken.vgz", hex("1F 8B 08 00 01 02"));
  write_file(dir / "logs/warned.vgm", tools::looping_vgm());
  const testing::Run one = batch(dir.path(), {"-j", "1", "-r", "-d", "one", "logs"});
  const testing::Run eight = batch(dir.path(), {"-j", "8", "-r", "-d", "eight", "logs"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(eight.status, 1);
  EXPECT_EQ(one.err, eight.err);
  EXPECT_NE(one.err.find("25 converted, 0 passed over, 1 failed"), std::string::npos) << one.err;
  size_t compared = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir / "one")) {
    if (entry.is_regular_file()) {
      const fs::path relative = fs::relative(entry.path(), dir / "one");
      EXPECT_EQ(read_file(entry.path()), read_file(dir / "eight" / relative)) << relative;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 25U);
}

// Where the file system makes no file without a name, each result has a
// named temporary file from its making until it is in place, and the names
// a stop signal removes are bounded: at any -j, the outputs ready to be put
// in place together stay within that bound, and none is lost to it.
TEST_F(BatchTest, NamedTemporaryFilesAtAnyNumberOfJobs) {
  for (const char* part : {"logs/part-0", "logs/part-1", "logs/part-2"}) {
    fs::create_directories(dir / part);
  }
  for (uint32_t i = 0; i < 300; ++i) {
    write_file(dir / ("logs/part-" + std::to_string(i / 100) + "/log" + std::to_string(i) + ".gym"),
               testing::random_log(i, 40));
  }
  const testing::Run plain = batch(dir.path(), {"-q", "-r", "-d", "plain", "logs"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  for (const char* jobs : {"1", "2", "3", "8", "64"}) {
    const std::string out = std::string("named-") + jobs;
    const testing::Run run = testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "",
                                                     {"-q", "-j", jobs, "-r", "-d", out, "logs"}, [] {
                                                       setenv("LD_PRELOAD", CONVRT_NO_UNNAMED_FILES, 1);
                                                       setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
                                                     });
    EXPECT_EQ(run.status, 0) << jobs << " jobs: " << run.err.substr(0, 400);
    EXPECT_NE(run.err.find("300 converted, 0 passed over, 0 failed"), std::string::npos)
        << run.err.substr(0, 400);
    size_t outputs = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / out)) {
      if (entry.is_regular_file()) {
        const fs::path relative = fs::relative(entry.path(), dir / out);
        EXPECT_EQ(relative.extension(), ".bin") << relative;  // no temporary file left
        EXPECT_EQ(read_file(entry.path()), read_file(dir / "plain" / relative)) << relative;
        ++outputs;
      }
    }
    EXPECT_EQ(outputs, 300U) << jobs << " jobs";
  }
}

/// A FIFO whose writer this test holds open, so that a reader stalls on it
/// until the test writes and closes it.
class StallingFifo {
 public:
  explicit StallingFifo(const std::string& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  }
  ~StallingFifo() { release({}); }
  StallingFifo(const StallingFifo&) = delete;
  StallingFifo& operator=(const StallingFifo&) = delete;
  void release(const Bytes& bytes) {
    if (fd_ >= 0) {
      EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

/// Whether a result is being made in `folder`: its temporary file is there.
bool making_result(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) {
      return true;
    }
  }
  return false;
}

/// Whether every thread of process `pid` sleeps, as one blocked on a read
/// does: then no thread is between making a file and noting it.
bool all_asleep(int pid) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code fault;
  for (const auto& task : fs::directory_iterator(tasks, fault)) {
    const Bytes stat = read_file(task.path() / "stat");
    const std::string text(stat.begin(), stat.end());
    const size_t state = text.rfind(')') + 2;
    if (state >= text.size() || text[state] != 'S') {
      return false;
    }
  }
  return !fault;
}

/// Waits until `state` holds while process `pid` runs; false, with the
/// test failed, if the process ends first.
bool wait_while_running(int pid, const std::function<bool()>& state) {
  bool ended = false;
  const bool held = testing::eventually([&] {
    ended = testing::ended(pid);
    return ended || state();
  });
  if (ended || !held) {
    ADD_FAILURE() << "process " << pid << (ended ? " ended before" : " never reached")
                  << " the state waited for";
    return false;
  }
  return true;
}

TEST_F(BatchTest, ASignalRemovesUnfinishedOutputs) {
  // The FIFO, no regular file, has its output put with -d.
  fs::create_directories(dir / "out");
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    write_file(dir / "first.gym", tools::example_tune());
    write_file(dir / "out/stalled.bin", hex("01 02"));
    StallingFifo fifo(dir / "stalled.gym");
    const testing::Run run = batch(
        dir.path(), {"-j", "1", "-d", "out", "first.gym", "stalled.gym", "later.gym"}, "", [&](int pid) {
          wait_while_running(pid, [&] {
            return exists(dir / "out/first.bin") && making_result(dir / "out") && all_asleep(pid);
          });
          ::kill(pid, number);
        });
    EXPECT_EQ(run.status, 128 + number);
    EXPECT_FALSE(making_result(dir / "out"));
    EXPECT_EQ(read_file(dir / "out/stalled.bin"), hex("01 02"));
    EXPECT_FALSE(exists(dir / "out/later.bin"));
    fs::remove(dir / "stalled.gym");
    fs::remove(dir / "out/first.bin");
  }
}

TEST_F(BatchTest, AFileThatFinishesLaterStillHasItsMessagesFirst) {
  // The first input is a FIFO held open until the second is converted.
  const Bytes first = tools::looping_vgm();
  write_file(dir / "second.vgz", hex("1F 8B 08 00 01 02"));
  write_file(dir / "third.vgm", tools::looping_vgm());
  StallingFifo fifo(dir / "first.vgm");
  const testing::Run run = batch(
      dir.path(), {"-j", "3", "-v", "-d", "out", "first.vgm", "second.vgz", "third.vgm"}, "", [&](int pid) {
        wait_while_running(pid, [&] { return exists(dir / "out/third.bin") && all_asleep(pid); });
        fifo.release(first);
      });
  EXPECT_EQ(run.status, 1);
  // Each file's messages whole, in the order given, whenever it finished.
  const std::vector<std::string> order = {"first.vgm: warning", "first.vgm: ", "second.vgz: ",
                                          "third.vgm: warning", "third.vgm: ", "2 converted"};
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.err.size();) {
    const size_t end = run.err.find('\n', at);
    lines.push_back(run.err.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), order.size()) << run.err;
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(lines[i].find("convrt-batch: " + order[i]), 0U) << run.err;
  }
  EXPECT_EQ(read_file(dir / "out/first.bin"), read_file(dir / "out/third.bin"));
}

TEST_F(BatchTest, MemoryDoesNotGrowWithTheJobs) {
  // Each log holds a bank of 63 MiB, inflated from a few bytes, and plays it
  // to the DAC for a minute; 24 at once would hold 1.5 GiB.
  constexpr int kLogs = 24;
  tools::VgmWriter writer;
  writer.commands() =
      hex("67 66 40 0B000000 00 0000F003 08 08 00 0000 00 "
          "90 00 02 00 2A 91 00 00 01 00 92 00 44AC0000 93 00 00000000 01 00C00000");
  writer.wait(44100 * 60);
  writer.end();
  std::vector<std::string> args = {"-j", std::to_string(kLogs), "-d", "out"};
  for (int i = 0; i < kLogs; ++i) {
    write_file(dir / ("bank" + std::to_string(i) + ".vgm"), writer.bytes());
    args.push_back("bank" + std::to_string(i) + ".vgm");
  }
  const testing::Run run = testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "", args, [] {
#ifdef CONVRT_SANITIZED
    // Memory let go is memory given back, as without the sanitizer.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string all = std::string(options != nullptr ? options : "") + ":quarantine_size_mb=0";
    ::setenv("ASAN_OPTIONS", all.c_str(), 1);
#endif
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "convrt-batch: 24 converted, 0 passed over, 0 failed\n");
  // 512 MiB for the banks of all files but the earliest under way, which
  // never waits: it may hold one more bank. Measured in the plain build
  // only: under the address sanitizer the shadow of every block let go stays
  // resident (it is poisoned when freed), so the peak grows with the number
  // of banks made, not with those held at once, and says nothing of the
  // budget.
#ifndef CONVRT_SANITIZED
  constexpr long kMostMib = 700;
  EXPECT_LT(run.peak_memory_kib / 1024, kMostMib);
#endif
  const Bytes first = read_file(dir / "out/bank0.bin");
  for (int i = 1; i < kLogs; ++i) {
    EXPECT_EQ(read_file(dir / ("out/bank" + std::to_string(i) + ".bin")), first) << i;
  }
}

/// Whether another process holds a write lock on `path`, asked without
/// taking one (a lock taken to ask would make that process fail to lock).
bool locked(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// The dialogue and a batch never write one file: each refuses the output
// the other is writing.
TEST_F(BatchTest, TheDialogueAndABatchNeverWriteOneFile) {
  const Bytes tune = tools::example_tune();
  write_file(dir / "song.gym", tune);
  {
    StallingFifo fifo(dir / "live.gym");
    testing::Run refused;
    const testing::Run dialogue =
        testing::run_program(dir.path(), "live.gym\nsong.bin\n", {}, {}, [&](int pid) {
          wait_while_running(pid, [&] { return locked(dir / "song.bin"); });
          refused = batch(dir.path(), {"song.gym"});
          fifo.release(tune);
        });
    EXPECT_EQ(dialogue.status, 0) << dialogue.out;
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "convrt-batch: song.gym: song.bin: locked by another program\n");
    EXPECT_EQ(read_file(dir / "song.bin"), testing::reference_convert(tune));
  }
  write_file(dir / "old.bin", hex("01 02"));
  StallingFifo fifo(dir / "live2.gym");
  testing::Run dialogue;
  const testing::Run batched = batch(dir.path(), {"-o", "old.bin", "live2.gym"}, "", [&](int pid) {
    wait_while_running(pid, [&] { return making_result(dir.path()) && all_asleep(pid); });
    dialogue = testing::run_program(dir.path(), "song.gym\nold.bin\n");
    fifo.release(tune);
  });
  EXPECT_NE(dialogue.out.find("Permission denied in module CONVRT"), std::string::npos) << dialogue.out;
  EXPECT_EQ(batched.status, 0) << batched.err;
  EXPECT_EQ(read_file(dir / "old.bin"), testing::reference_convert(tune));
}

/// convrt-batch with its standard error on a new pseudo-terminal (and its
/// standard output on /dev/null).
class TerminalRun {
 public:
  /// On a terminal of `columns` columns, or the system's default width.
  TerminalRun(const std::string& folder, const std::vector<std::string>& args, unsigned short columns = 0) {
    struct winsize size {};
    size.ws_row = 24;
    size.ws_col = columns;
    pid_ = ::forkpty(&master_, nullptr, nullptr, columns == 0 ? nullptr : &size);
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (::chdir(folder.c_str()) != 0 || null < 0 || ::dup2(null, 1) < 0) {
        ::_exit(125);
      }
      std::vector<char*> argv = {const_cast<char*>(CONVRT_BATCH_BINARY)};
      for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      ::execv(CONVRT_BATCH_BINARY, argv.data());
      ::_exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(master_);
  }
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  /// Reads the terminal until `text` has appeared; false at its end.
  bool wait_for(const std::string& text) {
    while (screen.find(text) == std::string::npos) {
      if (!read_some()) {
        return false;
      }
    }
    return true;
  }
  /// Reads the terminal to its end and returns the exit status.
  int finish() {
    while (read_some()) {
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  std::string screen;

 private:
  bool read_some() {
    // A guard against a hang, not a wait: the states above come much sooner.
    constexpr int kGiveUpMs = 60000;
    struct pollfd ready {
      master_, POLLIN, 0
    };
    if (::poll(&ready, 1, kGiveUpMs) <= 0) {
      return false;
    }
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      return false;  // EIO once the program and its terminal are gone
    }
    screen.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
};

// Two batches stall on a FIFO each, one writing its messages to a pipe, one
// to a terminal. Once the terminal shows the progress line, the piped batch
// has run at least as long (it stalled first) and must not have written one.
TEST_F(BatchTest, TheProgressLineOnlyOnATerminal) {
  const Bytes tune = tools::example_tune();
  write_file(dir / "good.gym", tune);
  StallingFifo piped_fifo(dir / "piped.gym");
  StallingFifo shown_fifo(dir / "shown.gym");
  std::string screen;
  int shown_status = -1;
  const testing::Run piped =
      batch(dir.path(), {"-j", "1", "-d", "piped", "good.gym", "piped.gym"}, "", [&](int pid) {
        wait_while_running(pid, [&] {
          return exists(dir / "piped/good.bin") && making_result(dir / "piped") && all_asleep(pid);
        });
        TerminalRun shown(dir.path(), {"-j", "1", "-d", "shown", "good.gym", "shown.gym"});
        EXPECT_TRUE(shown.wait_for("convrt-batch: 1 of 2 done: shown.gym")) << shown.screen;
        shown_fifo.release(tune);
        piped_fifo.release(tune);
        shown_status = shown.finish();
        screen = shown.screen;
      });
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "convrt-batch: 2 converted, 0 passed over, 0 failed\n");
  EXPECT_EQ(shown_status, 0) << screen;
  EXPECT_TRUE(screen.starts_with("\r\x1B[Kconvrt-batch: 1 of 2 done: shown.gym")) << screen;
  EXPECT_TRUE(screen.ends_with("\r\x1B[Kconvrt-batch: 2 converted, 0 passed over, 0 failed\r\n")) << screen;
  EXPECT_EQ(read_file(dir / "shown/shown.bin"), testing::reference_convert(tune));
  EXPECT_EQ(read_file(dir / "piped/piped.bin"), testing::reference_convert(tune));
}

TEST_F(BatchTest, TheProgressLineFitsTheTerminalsColumns) {
  // Wide characters take two columns each: cut by characters, the line
  // would wrap and leave a stale row at every redraw.
  const Bytes tune = tools::example_tune();
  write_file(dir / "good.gym", tune);
  const std::string wide = "長い名前の曲のファイル名前の曲.gym";
  StallingFifo fifo(dir / wide);
  constexpr unsigned short kColumns = 40;
  TerminalRun shown(dir.path(), {"-j", "1", "-d", "out", "good.gym", wide}, kColumns);
  EXPECT_TRUE(shown.wait_for("convrt-batch: 1 of 2 done: 長")) << shown.screen;
  fifo.release(tune);
  EXPECT_EQ(shown.finish(), 0) << shown.screen;
  // Each drawing of the line, from its erasure to the next, stays in its row
  // and short of the last column.
  const std::string erase = "\r\x1B[K";
  size_t drawn = 0;
  for (size_t at = shown.screen.find(erase); at != std::string::npos;) {
    const size_t next = shown.screen.find(erase, at + erase.size());
    const std::string drawing = shown.screen.substr(at, next == std::string::npos ? next : next - at);
    if (drawing.find(" done: ") != std::string::npos) {
      testing::Screen screen(4, kColumns);
      screen.feed(drawing);
      EXPECT_EQ(screen.cursor_row(), 0U) << drawing;
      EXPECT_LT(screen.cursor_column(), kColumns - 0U) << drawing;
      EXPECT_EQ(screen.rows().size(), 1U) << drawing;
      ++drawn;
    }
    at = next;
  }
  EXPECT_GT(drawn, 0U) << shown.screen;
  // Cut where the next wide character would pass the 39th column.
  EXPECT_NE(shown.screen.find("convrt-batch: 1 of 2 done: 長い名前の曲\r"), std::string::npos)
      << shown.screen;
}

}  // namespace
}  // namespace convrt
