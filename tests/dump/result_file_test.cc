// What convrt-dump leaves in the place of OUT, for every kind of OUT, and how
// it reports what it cannot write: the real program on real files.
#include "files/result_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/png_image.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::read_file;
using testing::write_file;

// Uses lstat, so a symbolic link is reported as the link itself; LinksKeepTheirShape depends on
// that. On failure the test is marked failed and a zeroed struct comes back.
struct stat status_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

/// No temporary file left in `folder`.
bool no_leftovers(const std::string& folder) {
  // Goes by the ".partial-" in temporary names and looks at the folder's own entries, not inside
  // subfolders, so tests that write into a subfolder call it for that one too.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".partial-") != std::string::npos) {
      return false;
    }
  }
  return true;
}

// The usual number of nobody on Linux, used here for the group as well.
constexpr uid_t kNobody = 65534;

/// Runs as nobody from here on, with no supplementary group, as `setpriv
/// --reuid=65534 --regid=65534 --clear-groups` would.
void become_nobody() {
  // The order matters: once the user id is no longer root's, the process may not change its
  // groups, so the groups go first and the user last.
  if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
      setresuid(kNobody, kNobody, kNobody) != 0) {
    // Leaves the child without running the exit handlers it inherited from the test program. The
    // caller sees a non-zero status.
    _exit(126);
  }
}

// Each test gets a folder holding in.gym, a valid log, and a $TMPDIR of its own. The usual pattern
// is to run the program on in.gym, compare OUT with `log`, and then ask clean() whether any
// temporary file was left in either place.
class ResultFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log = testing::complete_run_log();
    write_file(dir / "in.gym", log);
    ASSERT_EQ(mkdir(tmp.c_str(), 01777), 0);
    // mkdir's mode is cut down by the umask, so the mode is set again. Every user needs to write
    // here, as one test runs the program as nobody.
    ASSERT_EQ(chmod(tmp.c_str(), 01777), 0);
  }

  /// The program in the test's folder, with $TMPDIR a folder of the test's.
  testing::Run dump(const std::vector<std::string>& args, const std::function<void()>& before_exec = {},
                    const std::function<void(int)>& while_running = {}) const {
    return testing::run_program_at(CONVRT_DUMP_BINARY, dir.path(), "", args, with_tmpdir(before_exec),
                                   while_running);
  }

  /// A bash script in the test's folder, the program being $DUMP.
  testing::Run shell(const std::string& script, const std::function<void()>& before_exec = {}) const {
    return testing::run_program_at("/bin/bash", dir.path(), "", {"-c", script}, [this, before_exec] {
      setenv("DUMP", CONVRT_DUMP_BINARY, 1);
      // An ignored SIGPIPE would pass through exec, and a shell cannot restore a signal that was
      // ignored when it started. The closed-pipe tests need the default, which ends the program.
      std::signal(SIGPIPE, SIG_DFL);
      with_tmpdir(before_exec)();
    });
  }

  /// The test's log over and over, to at least `size` bytes.
  [[nodiscard]] std::vector<uint8_t> log_of_at_least(size_t size) const {
    std::vector<uint8_t> bytes;
    // Ends only because `log` is not empty. Whole copies are appended, so the result may run past
    // `size` by up to one log.
    while (bytes.size() < size) {
      bytes.insert(bytes.end(), log.begin(), log.end());
    }
    return bytes;
  }

  /// No temporary file left beside OUT nor in $TMPDIR.
  [[nodiscard]] bool clean() const { return no_leftovers(dir.path()) && no_leftovers(tmp); }

  // Must stay above `tmp`, whose initialiser uses it: members are initialised in the order of
  // their declaration.
  testing::TempFolder dir;
  const std::string tmp = dir / "tmp";
  // The bytes of in.gym, and so also what --raw-log must write for it.
  std::vector<uint8_t> log;

 private:
  [[nodiscard]] std::function<void()> with_tmpdir(const std::function<void()>& before_exec) const {
    // Holds copies, not references, so the function returned does not depend on the caller's
    // temporaries. An empty before_exec is skipped, as calling it would throw.
    return [folder = tmp, before_exec] {
      setenv("TMPDIR", folder.c_str(), 1);
      if (before_exec) {
        before_exec();
      }
    };
  }
};

TEST_F(ResultFileTest, NewFilesTakeTheUmasksMode) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const std::string out = dir / ("new-" + std::to_string(mask));
    // The mask is set in the child, so the test program's own stays as it was.
    const testing::Run run = dump({"--raw-log", "in.gym", out}, [mask] { umask(mask); });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(out), log);
    // 0666 less the mask: 022 gives 0644 and 077 gives 0600.
    EXPECT_EQ(status_of(out).st_mode & 0777, 0666 & ~mask);
  }
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, AnExistingFileIsReplacedWholeKeepingItsMode) {
  write_file(dir / "out.gym", std::vector<uint8_t>(5000, 0xEE));
  ASSERT_EQ(chmod((dir / "out.gym").c_str(), 0640), 0);
  // This descriptor stays with the old file even after another takes over its name, which is how
  // the test tells replacement from rewriting.
  const int reader = open((dir / "out.gym").c_str(), O_RDONLY);  // sees the old file to the end
  const testing::Run run = dump({"--raw-log", "in.gym", "out.gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "out.gym"), log);
  EXPECT_EQ(status_of(dir / "out.gym").st_mode & 07777, 0640U);
  char old_byte = 0;
  // Had the file been rewritten in place, this would read the first byte of the new contents
  // instead.
  EXPECT_EQ(read(reader, &old_byte, 1), 1);
  EXPECT_EQ(static_cast<uint8_t>(old_byte), 0xEE);  // replaced, not rewritten
  close(reader);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, LinksKeepTheirShape) {
  write_file(dir / "target.gym", {1, 2, 3});
  ASSERT_EQ(symlink("target.gym", (dir / "soft.gym").c_str()), 0);
  const testing::Run soft = dump({"--raw-log", "in.gym", "soft.gym"});
  EXPECT_EQ(soft.status, 0) << soft.err;
  // Renaming a new file over the link would have turned soft.gym into a regular file and left
  // target.gym with its old bytes.
  EXPECT_TRUE(S_ISLNK(status_of(dir / "soft.gym").st_mode));
  EXPECT_EQ(read_file(dir / "target.gym"), log);

  write_file(dir / "one.gym", {1, 2, 3});
  ASSERT_EQ(link((dir / "one.gym").c_str(), (dir / "two.gym").c_str()), 0);
  const testing::Run hard = dump({"--raw-log", "in.gym", "two.gym"});
  EXPECT_EQ(hard.status, 0) << hard.err;
  EXPECT_EQ(read_file(dir / "one.gym"), log);  // both names, one file
  // A file with two names has to be written in place: a rename over two.gym would leave one.gym
  // behind with the old contents.
  EXPECT_EQ(status_of(dir / "one.gym").st_ino, status_of(dir / "two.gym").st_ino);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, ADeviceIsWrittenNeverReplaced) {
  // Device 1, 3 is the null device on Linux. Making a device node takes privileges, hence the
  // skip.
  if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "mknod is refused here";
  }
  const testing::Run run = dump({"--raw-log", "in.gym", "null"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(S_ISCHR(status_of(dir / "null").st_mode));
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, DescriptorNamesWriteThroughTheDescriptor) {
  ASSERT_EQ(symlink("/dev/stdout", (dir / "stdout-link").c_str()), 0);
  for (const std::string out : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "stdout-link"}) {
    write_file(dir / "kept.txt", {'h', 'e', 'a', 'd'});
    // The shell opens kept.txt for appending. Opening it again by name and truncating it would
    // lose "head", so its survival shows that the shell's own descriptor was used.
    const testing::Run appended = shell("\"$DUMP\" --raw-log in.gym " + out + " >> kept.txt");
    EXPECT_EQ(appended.status, 0) << out << ": " << appended.err;
    EXPECT_EQ(read_file(dir / "kept.txt"), testing::concat({{'h', 'e', 'a', 'd'}, log})) << out;
    EXPECT_TRUE(S_ISREG(status_of(dir / "kept.txt").st_mode));
    const testing::Run piped = shell("\"$DUMP\" --raw-log in.gym " + out + " | cat");
    EXPECT_EQ(piped.status, 0) << out << ": " << piped.err;
    EXPECT_EQ(piped.out, std::string(log.begin(), log.end())) << out;
  }
  write_file(dir / "kept.txt", {'h', 'e', 'a', 'd'});
  const testing::Run third = shell("\"$DUMP\" --raw-log in.gym /proc/self/fd/3 3>> kept.txt");
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(read_file(dir / "kept.txt"), testing::concat({{'h', 'e', 'a', 'd'}, log}));
  // Descriptor 3 exists here but was opened for reading, so the refusal has to come from how it is
  // open, not from whether it is there.
  const testing::Run read_only = shell("\"$DUMP\" --raw-log in.gym /proc/self/fd/3 3< kept.txt");
  EXPECT_EQ(read_only.status, 1);
  EXPECT_EQ(read_only.err, "convrt-dump: /proc/self/fd/3: not open for writing\n");
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, LinksToPipesSocketsAndTerminalsAreOpenedByTheirPath) {
  // The test's own descriptors, named through /proc as another program
  // would name them: links whose targets are no names.
  const std::string mine = "/proc/" + std::to_string(getpid()) + "/fd/";
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Such a link reads like "pipe:[123]", which names no file. Following its text would lead
  // nowhere, while opening the /proc path itself works.
  const testing::Run piped = dump({"--raw-log", "in.gym", mine + std::to_string(pipe_ends[1])});
  EXPECT_EQ(piped.status, 0) << piped.err;
  // With the last write end closed, the read below returns 0 if nothing was written, where it
  // would otherwise wait for ever.
  close(pipe_ends[1]);
  std::vector<uint8_t> got(log.size() + 1);
  // Asks for one byte more than the log, so a surplus would show in the count. The one read is
  // enough because the log fits in the pipe's buffer.
  EXPECT_EQ(read(pipe_ends[0], got.data(), got.size()), static_cast<ssize_t>(log.size()));
  got.resize(log.size());
  EXPECT_EQ(got, log);
  close(pipe_ends[0]);

  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  struct termios raw {};
  tcgetattr(terminal, &raw);
  // Without raw mode the terminal would rewrite the output, turning a line feed byte into two
  // bytes, and the comparison would fail.
  cfmakeraw(&raw);
  tcsetattr(terminal, TCSANOW, &raw);
  const testing::Run typed = dump({"--raw-log", "in.gym", mine + std::to_string(terminal)});
  EXPECT_EQ(typed.status, 0) << typed.err;
  std::vector<uint8_t> shown(log.size());
  size_t have = 0;
  // A terminal may hand over its output in pieces, so this reads until the full length has come.
  // The slave end stays open meanwhile, as Linux reports an error on the master once nobody holds
  // the slave.
  while (have < shown.size()) {
    const ssize_t n = read(master, shown.data() + have, shown.size() - have);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  EXPECT_EQ(shown, log);
  close(terminal);
  close(master);

  // A socket cannot be opened by its path: refused as `>` refuses it.
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  const std::string socket_name = mine + std::to_string(sockets[0]);
  const testing::Run socket = dump({"--raw-log", "in.gym", socket_name});
  EXPECT_EQ(socket.status, 1);
  EXPECT_EQ(socket.err, "convrt-dump: " + socket_name + ": " + std::strerror(ENXIO) + "\n");
  close(sockets[0]);
  close(sockets[1]);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, TemporaryNamesFitBesideAnyNameThatFits) {
  // Linux allows 255 bytes in a name. Adding just the nine of ".partial-" to 249 makes 258, so a
  // temporary name cannot simply be OUT's name with a suffix. Both making a new file and replacing
  // an old one are tried.
  for (const size_t length : {size_t{249}, size_t{255}}) {
    const std::string name(length, 'n');
    const testing::Run made = dump({"--raw-log", "in.gym", name});
    EXPECT_EQ(made.status, 0) << length << ": " << made.err;
    EXPECT_EQ(read_file(dir / name), log) << length;
    write_file(dir / name, {1, 2, 3});
    const testing::Run replaced = dump({"--raw-log", "in.gym", name});
    EXPECT_EQ(replaced.status, 0) << length << ": " << replaced.err;
    EXPECT_EQ(read_file(dir / name), log) << length;
  }
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, TheInputItselfIsRefusedAsOut) {
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.wait(735);
  writer.end();
  const std::vector<uint8_t> vgm = writer.bytes();
  write_file(dir / "song.vgm", vgm);
  ASSERT_EQ(link((dir / "song.vgm").c_str(), (dir / "hard.vgm").c_str()), 0);
  ASSERT_EQ(symlink("song.vgm", (dir / "soft.vgm").c_str()), 0);
  struct Case {
    std::string script;
    std::string out;
  };
  // The same file reached by its own name, a hard link, a symbolic link, an open descriptor,
  // standard input and standard output, so comparing names cannot be enough. The shell's `<>`
  // opens without truncating, so the song is still whole when the program starts.
  const Case cases[] = {
      {"\"$DUMP\" --raw-log song.vgm song.vgm", "song.vgm"},
      {"\"$DUMP\" --raw-log song.vgm hard.vgm", "hard.vgm"},
      {"\"$DUMP\" --raw-log hard.vgm soft.vgm", "soft.vgm"},
      {"\"$DUMP\" --raw-log song.vgm /proc/self/fd/3 3<> song.vgm", "/proc/self/fd/3"},
      {"\"$DUMP\" --raw-log - song.vgm < song.vgm", "song.vgm"},
      {"\"$DUMP\" --raw-log song.vgm - 1<> song.vgm", "-"},
  };
  for (const Case& c : cases) {
    const testing::Run run = shell(c.script);
    EXPECT_EQ(run.status, 1) << c.script;
    EXPECT_EQ(run.err, "convrt-dump: " + c.out + ": is the input itself\n") << c.script;
    EXPECT_EQ(read_file(dir / "song.vgm"), vgm) << c.script;
  }
  // A replacement of either name would have split the pair and dropped the count to 1.
  EXPECT_EQ(status_of(dir / "song.vgm").st_nlink, 2U);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, AFailureLeavesOutUntouched) {
  write_file(dir / "bad.bin", {0, 0, 0, 0, 0, 32, 0xFF});
  write_file(dir / "old.svg", {'o', 'l', 'd'});
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first two cases fail on the input, with OUT there already; the last two fail on OUT
  // itself.
  const Case cases[] = {
      {{"--svg", "old.svg", "bad.bin"}, "bad.bin: malformed stream"},
      {{"--svg", "old.svg", "missing.bin"}, "missing.bin: No such file or directory"},
      {{"--raw-log", "in.gym", "folder"}, "folder: is a folder"},
      {{"--raw-log", "in.gym", "nowhere/out.gym"}, "nowhere/out.gym: No such file or directory"},
  };
  for (const Case& c : cases) {
    const testing::Run run = dump(c.args);
    EXPECT_EQ(run.status, 1) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(read_file(dir / "old.svg"), std::vector<uint8_t>({'o', 'l', 'd'}));
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, AFileSizeLimitIsAWriteErrorThatLeavesNothing) {
  write_file(dir / "long.gym", log_of_at_least(100000));
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  write_file(dir / "single.gym", old);
  write_file(dir / "one.gym", old);
  ASSERT_EQ(link((dir / "one.gym").c_str(), (dir / "two.gym").c_str()), 0);
  // Three ways of writing: single.gym is replaced by a file made beside it, while two.gym, which
  // has a second name, and standard output are fed from a temporary file in $TMPDIR.
  for (const std::string out : {"single.gym", "two.gym", "-"}) {
    const testing::Run run = dump({"--raw-log", "long.gym", out}, [] {
      // Half of what long.gym needs. Going over the limit also raises SIGXFSZ, which ends a
      // process by default, so the message below can appear only if the program outlives that
      // signal and sees the write fail.
      const struct rlimit limit = {50000, 50000};
      setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 1) << out;
    // Named as the user named it, not by its temporary file; one made in
    // $TMPDIR is said to be there.
    EXPECT_EQ(run.err, "convrt-dump: " + out + ": " + std::strerror(EFBIG) +
                           (out == "single.gym" ? "" : " (writing its temporary file in " + tmp + ")") +
                           "\n");
    EXPECT_EQ(read_file(dir / "single.gym"), old) << out;
    EXPECT_EQ(read_file(dir / "one.gym"), old) << out;
    EXPECT_TRUE(clean()) << out;
  }
}

/// A small file system of its own, in a mount namespace of the test's own
/// so that nothing outside sees it; unmounted at the end.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& at, const std::string& size) : at_(at) {
    // Each step runs only if the one before it succeeded, and errno still holds the reason when
    // the caller reports a skip. Mounts are made private before the tmpfs is mounted, as shared
    // ones would pass it on to the outer namespace.
    mounted_ = mkdir(at.c_str(), 0755) == 0 && unshare(CLONE_NEWNS) == 0 &&
               mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount("convrt-test", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) {
      // A lazy unmount takes the file system out of the tree at once, even if something still
      // holds a file in it.
      umount2(at_.c_str(), MNT_DETACH);
    }
  }
  // A copy would unmount the same place a second time.
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  [[nodiscard]] bool mounted() const { return mounted_; }

 private:
  std::string at_;
  bool mounted_ = false;
};

TEST_F(ResultFileTest, AnInPlaceRewriteWithoutRoomLeavesOutAsItWas) {
  // A local, so it is unmounted when the test returns, on a failed ASSERT too, and before the
  // fixture's folder goes.
  const SmallFileSystem small(dir / "small", "256k");
  if (!small.mounted()) {
    GTEST_SKIP() << "no tmpfs can be mounted here (needs CAP_SYS_ADMIN): " << std::strerror(errno);
  }
  const std::vector<uint8_t> old(100000, 0xEE);
  write_file(dir / "small/one.gym", old);
  ASSERT_EQ(link((dir / "small/one.gym").c_str(), (dir / "small/two.gym").c_str()), 0);
  const std::vector<uint8_t> fits = log_of_at_least(150000);
  // The file system holds 262,144 bytes. At 150,000 and a little more, `fits` has room once the
  // old 100,000 are rewritten; doubled, it passes 300,000 and could not fit even in an empty one.
  const std::vector<uint8_t> too_long = testing::concat({fits, fits});
  write_file(dir / "fits.gym", fits);
  write_file(dir / "too-long.gym", too_long);

  const testing::Run refused = dump({"--raw-log", "too-long.gym", "small/two.gym"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "convrt-dump: small/two.gym: cannot reserve room to rewrite it in place: " +
                             std::string(std::strerror(ENOSPC)) +
                             "; it is left as it was (a file with one link is replaced whole instead)\n");
  // The room has to be reserved before the first byte is overwritten; running out midway would
  // leave a mixture of old and new.
  EXPECT_EQ(read_file(dir / "small/one.gym"), old);
  EXPECT_TRUE(clean());

  const testing::Run rewritten = dump({"--raw-log", "fits.gym", "small/two.gym"});
  EXPECT_EQ(rewritten.status, 0) << rewritten.err;
  EXPECT_EQ(read_file(dir / "small/one.gym"), fits);
  EXPECT_TRUE(no_leftovers(dir / "small"));
}

TEST_F(ResultFileTest, ASignalDuringAnInPlaceRewriteWaitsForItsEnd) {
  constexpr size_t kSize = 32 << 20;  // long enough to be caught halfway
  constexpr uint8_t kOld = 0xEE;      // the result is all frame ends (0)
  write_file(dir / "zeros.gym", std::vector<uint8_t>(kSize, 0));
  const std::string out = dir / "one.gym";
  // Not the file being rewritten: `out` gets its own second name, two.gym, inside the loop.
  ASSERT_EQ(link((dir / "zeros.gym").c_str(), (dir / "other.gym").c_str()), 0);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    bool caught_halfway = false;
    // Each try stops the program as soon as OUT starts to change; it counts
    // only when the rewrite is then found halfway.
    constexpr int kTries = 20;
    for (int attempt = 0; attempt < kTries && !caught_halfway; ++attempt) {
      unlink((dir / "two.gym").c_str());
      write_file(out, std::vector<uint8_t>(kSize, kOld));
      // The second name is what forces the rewrite in place. Both are made afresh for each try, so
      // each starts from a file full of old bytes.
      ASSERT_EQ(link(out.c_str(), (dir / "two.gym").c_str()), 0);
      const int watch = open(out.c_str(), O_RDONLY);
      ASSERT_GE(watch, 0);
      // Its 32 Mi frames pass the default bound.
      const testing::Run run =
          dump({"--raw-log", "--max-frames", "0", "zeros.gym", "two.gym"}, {}, [&](int pid) {
            const auto byte_at = [watch](off_t at) {
              uint8_t byte = kOld;
              // A read that fails or falls past the end counts as a changed byte, so a file just
              // truncated is not taken for the old one.
              return pread(watch, &byte, 1, at) == 1 ? byte : uint8_t{0};
            };
            const auto size = [watch] {
              struct stat info {};
              fstat(watch, &info);
              return static_cast<size_t>(info.st_size);
            };
            // Polls without sleeping, to catch the first change as early as possible. If the
            // program ends first, this try simply does not count.
            while (size() == kSize && byte_at(0) == kOld) {
              if (testing::ended(pid)) {
                return;
              }
            }
            // SIGSTOP cannot be caught or blocked, so the program freezes where it is. The state
            // is then awaited, since a look at the file while it still ran could be out of date at
            // once.
            kill(pid, SIGSTOP);
            EXPECT_TRUE(testing::eventually(
                [&] { return testing::process_state(pid) == 'T' || testing::ended(pid); }));
            // Halfway means that the length is not yet the full one or that the last byte is still
            // old. A finished rewrite has the full length and a last byte of 0.
            caught_halfway = size() != kSize || byte_at(kSize - 1) == kOld;
            if (caught_halfway) {
              // Sent while the program is stopped, the signal stays pending and takes effect when
              // it continues, in the middle of the rewrite.
              kill(pid, signal_number);
            }
            // Needed in either case: a program left stopped would never end, and the run would
            // wait for it.
            kill(pid, SIGCONT);
          });
      close(watch);
      if (caught_halfway) {
        // The status still tells of the signal, though the file is complete: the signal is put
        // off, not lost.
        EXPECT_EQ(run.status, 128 + signal_number) << run.err;
        EXPECT_EQ(read_file(out), std::vector<uint8_t>(kSize, 0)) << "signal " << signal_number;
      } else {
        EXPECT_EQ(run.status, 0) << run.err;
      }
      EXPECT_TRUE(clean());
    }
    EXPECT_TRUE(caught_halfway) << "never caught halfway in " << kTries << " tries";
  }
}

TEST_F(ResultFileTest, ASignalRemovesTheTemporaryFileAndEndsTheProgram) {
  // The log comes through a FIFO that stays open, so the result is still
  // being made when the signal comes.
  const std::string fifo = dir / "live.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  write_file(dir / "out.gym", {'o', 'l', 'd'});
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1}) {
    const testing::Run run = dump({"--raw-log", "live.gym", "out.gym"}, {}, [&](int pid) {
      // Opening a FIFO for writing waits for a reader, so from here on the program has its input
      // open.
      const int fd = open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
      // The result begun, and the inspector asleep waiting for more of the log.
      EXPECT_TRUE(testing::eventually([&] {
        return !no_leftovers(dir.path()) && testing::blocked_in(pid, {SYS_read, SYS_poll});
      }));
      kill(pid, signal_number);
      // The FIFO is still open here, so the end of the input cannot be what stopped the program.
      EXPECT_TRUE(testing::eventually([&] { return testing::ended(pid); }));  // before the end of the log
      close(fd);
    });
    EXPECT_EQ(run.status, 128 + signal_number);
    EXPECT_EQ(read_file(dir / "out.gym"), std::vector<uint8_t>({'o', 'l', 'd'}));
    EXPECT_TRUE(clean());
  }
}

TEST_F(ResultFileTest, ASignalIgnoredAtTheStartStaysIgnored) {
  const std::string fifo = dir / "live.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const testing::Run run = dump(
      {"--raw-log", "live.gym", "out.gym"}, [] { std::signal(SIGHUP, SIG_IGN); },
      [&](int pid) {
        const int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(testing::eventually([&] { return !no_leftovers(dir.path()); }));  // past its set-up
        kill(pid, SIGHUP);
        // The log is sent after the signal, so a complete out.gym proves that the program carried
        // on working and did not merely end late.
        ASSERT_EQ(write(fd, log.data(), log.size()), static_cast<ssize_t>(log.size()));
        close(fd);
      });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "out.gym"), log);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, AClosedPipeRemovesTheTemporaryFile) {
  write_file(dir / "long.gym", log_of_at_least(1000000));
  const std::vector<uint8_t> stream = testing::convert_log(testing::random_log(7, 20000));
  write_file(dir / "s.bin", stream);
  // Written to a file first, so that its size and form can be checked before the same picture goes
  // down a pipe.
  ASSERT_EQ(dump({"--svg", "s.svg", "s.bin"}).status, 0);
  const std::vector<uint8_t> svg = read_file(dir / "s.svg");
  // A result that fitted in the pipe's buffer could be written in full before `head` leaves, and
  // the program would never meet the closed pipe.
  ASSERT_GT(svg.size(), 256U << 10);  // more than the pipe holds
  EXPECT_EQ(testing::xml_fault({svg.begin(), svg.end()}), std::nullopt);
  for (const std::string command :
       {"--raw-log long.gym -", "--svg - s.bin", "--raw-log long.gym /dev/stdout"}) {
    // The pipeline's own status would be that of `head`, so the script prints the first entry of
    // PIPESTATUS, the program's: 128 + 13 = 141 for SIGPIPE.
    const testing::Run run =
        shell("\"$DUMP\" " + command + " | head -c 10 >/dev/null; echo \"${PIPESTATUS[0]}\"");
    EXPECT_EQ(run.out, std::to_string(128 + SIGPIPE) + "\n") << command;
    EXPECT_EQ(run.err, "") << command;
    EXPECT_TRUE(clean()) << command;
  }
}

/// Files made by root, written by nobody: what `>` would leave.
TEST_F(ResultFileTest, OtherUsersFilesComeOutAsRedirectionLeavesThem) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make files of other owners and then run as nobody";
  }
  // Lets nobody enter the test's folder and read the log; without this each case would fail before
  // it reached OUT.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "in.gym").c_str(), 0644), 0);
  // A trial run: become_nobody may fail, or the build folder may be closed to other users, and
  // neither says anything about OUT.
  if (dump({"--version"}, become_nobody).status != 0) {
    GTEST_SKIP() << "nobody (65534) cannot run " << CONVRT_DUMP_BINARY;
  }
  // Made with no permissions and then given the exact mode, whatever the umask. In a sticky folder
  // nobody may write to another user's file of mode 0666 but not rename over it.
  ASSERT_EQ(mkdir((dir / "sticky").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir / "sticky").c_str(), 01777), 0);
  ASSERT_EQ(mkdir((dir / "own").c_str(), 0755), 0);
  ASSERT_EQ(chown((dir / "own").c_str(), kNobody, kNobody), 0);
  struct Case {
    std::string out;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string error;  ///< Empty where the result is written.
  };
  // Nobody owns the folder "own" and so could rename over any file in it. The read-only case must
  // still be refused, since `>` could not open that file, and root's files there must keep their
  // owner and group, which a new file made by nobody would not have.
  const Case cases[] = {
      {"sticky/roots", 0, 0, 0666, ""},  // in place, as `cat >` writes it
      {"own/roots", 0, 0, 0666, ""},     // in place: root stays its owner
      {"own/read-only", kNobody, kNobody, 0444, "Permission denied"},
      {"own/root-group", kNobody, 0, 0664, ""},  // in place: nobody is no member of root's group
      {"own/mine", kNobody, kNobody, 0640, ""},  // replaced, all kept
  };
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  for (const Case& c : cases) {
    const std::string out = dir / c.out;
    write_file(out, old);
    ASSERT_EQ(chown(out.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
    const testing::Run run = dump({"--raw-log", "in.gym", c.out}, become_nobody);
    // Taken whether the run succeeded or not, so the checks of owner, group and mode below cover
    // the refused case as well.
    const struct stat after = status_of(out);
    if (c.error.empty()) {
      EXPECT_EQ(run.status, 0) << c.out << ": " << run.err;
      EXPECT_EQ(read_file(out), log) << c.out;
    } else {
      EXPECT_EQ(run.status, 1) << c.out;
      EXPECT_EQ(run.err, "convrt-dump: " + c.out + ": " + c.error + "\n");
      EXPECT_EQ(read_file(out), old) << c.out;
    }
    EXPECT_EQ(after.st_uid, c.owner) << c.out;
    EXPECT_EQ(after.st_gid, c.group) << c.out;
    EXPECT_EQ(after.st_mode & 07777, c.mode) << c.out;
  }
  EXPECT_TRUE(clean());
  EXPECT_TRUE(no_leftovers(dir / "sticky"));
  EXPECT_TRUE(no_leftovers(dir / "own"));
}

TEST_F(ResultFileTest, AFileWithAnAclIsRewrittenInPlaceKeepingIt) {
  // The access ACL "user::rw-, user:65534:rw-, group::r--, mask::rw-,
  // other::r--" in the kernel's form: a version, then tag, permissions, id.
  const std::vector<uint8_t> acl = testing::hex(
      "02000000 0100 0600 FFFFFFFF 0200 0600 FEFF0000 0400 0400 FFFFFFFF 1000 0600 FFFFFFFF 2000 0400 "
      "FFFFFFFF");
  write_file(dir / "shared.gym", {'o', 'l', 'd'});
  // The file system may not support ACLs, and then there is nothing to keep.
  if (setxattr((dir / "shared.gym").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
    GTEST_SKIP() << "no ACL on this file system: " << std::strerror(errno);
  }
  const testing::Run run = dump({"--raw-log", "in.gym", "shared.gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir / "shared.gym"), log);
  // Room to spare, so an ACL that had grown would come back with its larger size and fail the size
  // check, not an error for a short buffer.
  std::vector<uint8_t> kept(acl.size() + 16);
  const ssize_t n =
      getxattr((dir / "shared.gym").c_str(), "system.posix_acl_access", kept.data(), kept.size());
  ASSERT_EQ(n, static_cast<ssize_t>(acl.size())) << std::strerror(errno);
  kept.resize(acl.size());
  EXPECT_EQ(kept, acl);
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, EveryWriteToStandardOutputIsChecked) {
  write_file(dir / "run.bin", testing::convert_log(log));
  // Three listings and a raw copy, so both text and binary output meet the failing descriptor.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"run.bin"}, {"--summary", "run.bin"}, {"--log", "in.gym"}, {"--raw-log", "in.gym", "-"}}) {
    const testing::Run run = dump(args, [] {
      // Writes to /dev/full fail with "No space left on device". Short output may sit in a buffer
      // until the end, so the program must check its last flush too, not just the writes along the
      // way.
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, 1);
    });
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << args[0] << ": " << run.err;
  }
  EXPECT_TRUE(clean());
}

TEST_F(ResultFileTest, AClosedPipeEndsTheListingSilently) {
  // Large enough that the listing cannot all fit in the pipe after `head` has taken its three
  // lines and gone.
  write_file(dir / "long.gym", log_of_at_least(1000000));
  const testing::Run run =
      shell("\"$DUMP\" --log long.gym | head -n 3 >/dev/null; echo \"${PIPESTATUS[0]}\"");
  // Ended by SIGPIPE, as 141, with nothing on standard error: a reader that has seen enough is no
  // error to report.
  EXPECT_EQ(run.out, std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace convrt
