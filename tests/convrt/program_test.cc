// The program as a user meets it: the real binary, driven through a pipe,
// on real files and real error conditions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_log.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/random_log.h"

namespace convrt {
namespace {

using testing::convert_log;

using testing::exists;
using testing::hex;
using testing::piped_transcript;
using testing::read_file;
using testing::run_program;
using testing::TempFolder;
using testing::write_file;

// SetUp writes these bytes as in.gym for each test. Several tests compare the file with them
// afterwards, to show that a refused or failed run left the log as it was.
const std::vector<uint8_t> kLog = testing::complete_run_log();

// The exact form of a failure report: a line break before it, three blanks before "at address",
// and CR LF behind it. The address is passed as text, such as 0001:0000.
std::string report(const std::string& message, const char* address) {
  return "\r\n" + message + " in module CONVRT   at address " + address + "\r\n";
}

class ProgramTest : public ::testing::Test {
 protected:
  // Each test gets a fixture object of its own, and so a folder that holds in.gym alone at its
  // start.
  void SetUp() override { write_file(dir / "in.gym", kLog); }
  // Answers the two questions in their order, input first, one line each. An empty string gives an
  // empty line, which is an answer, unlike the end of the input.
  testing::Run convert(const std::string& in, const std::string& out) {
    return run_program(dir.path(), in + "\n" + out + "\n");
  }
  TempFolder dir;
};

TEST_F(ProgramTest, PipedTranscriptAndOutputByteForByte) {
  const testing::Run run = convert("in.gym", "out.bin");
  EXPECT_EQ(run.out, piped_transcript("in.gym", "out.bin"));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(kLog));
  // A fixed size beside the comparison, so that two results that were both empty would not pass.
  EXPECT_EQ(read_file(dir / "out.bin").size(), 42U);
}

TEST_F(ProgramTest, AnswerLinesAsScriptsWriteThem) {
  // CR LF line ends, a last line without a break, blanks around names.
  const testing::Run crlf = run_program(dir.path(), "in.gym\r\nout1.bin\r\n");
  EXPECT_EQ(crlf.status, 0);
  EXPECT_EQ(crlf.out, piped_transcript("in.gym", "out1.bin"));
  // The blanks stay in the echoed answer but are no part of the name: the file opened is in.gym.
  // The second answer counts although the input ends without a line break.
  const testing::Run unended = run_program(dir.path(), "  in.gym  \nout2.bin");
  EXPECT_EQ(unended.status, 0);
  EXPECT_EQ(unended.out, piped_transcript("  in.gym  ", "out2.bin"));
  EXPECT_EQ(read_file(dir / "out2.bin"), convert_log(kLog));
}

TEST_F(ProgramTest, RedoFromStartAndQuotedNames) {
  write_file(dir / "my file.gym", kLog);
  // Three lines for two questions: the comma outside quotes makes the first answer invalid, so the
  // dialogue asks again with a bare "? " and takes the second line as the input name.
  const testing::Run run = run_program(dir.path(), "a,b\n\"my file.gym\"\nout.bin\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "\r\ninfile ? a,b\r\n\r\nRedo from start\r\n? \"my file.gym\"\r\noutfile ? out.bin\r\n\r\n"
            "Opening files...\r\nConverting...\r\n\r\n");
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(kLog));
}

TEST_F(ProgramTest, InputEndsBeforeBothNames) {
  // The first input ends at the first question, the second at the question for the output. Both
  // give the same report, before a file is opened.
  for (const char* input : {"", "in.gym\n"}) {
    const testing::Run run = run_program(dir.path(), input);
    EXPECT_EQ(run.status, 1) << input;
    EXPECT_NE(run.out.find(report("Input past end of file", "0001:0000")), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Opening files"), std::string::npos);
  }
}

TEST_F(ProgramTest, EveryMessageFromARealCondition) {
  // Three cases need this folder: as input, as output, and in ./folder/../in.gym, a path that
  // resolves only if the folder exists.
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  // Linux file systems commonly allow 255 bytes in one path component, so 300 is too long whatever
  // the folder.
  const std::string long_name(300, 'x');
  struct Case {
    const char* what;
    std::string in;
    std::string out;
    std::string message;
  };
  // The cases run one after another in one folder, so the checks after the loop cover them all
  // together. /dev/full can be opened and refuses writes with "no space left", so that case alone
  // gets as far as converting.
  const Case cases[] = {
      {"empty input name", "", "out.bin", "Bad file name or number"},
      {"empty output name", "in.gym", "", "Bad file name or number"},
      {"a character names may not hold", "in*.gym", "out.bin", "Bad file name"},
      {"a component too long", long_name, "out.bin", "Bad file name"},
      {"a drive prefix", "C:in.gym", "out.bin", "Device unavailable"},
      {"a missing folder of the input", "nowhere/in.gym", "out.bin", "Path not found"},
      {"a missing input", "missing.gym", "out.bin", "File not found"},
      {"a file used as a folder", "in.gym/x", "out.bin", "Path not found"},
      {"a directory as input", "folder", "out.bin", "Path/File access error"},
      {"a directory as output", "in.gym", "folder", "Path/File access error"},
      {"a missing folder of the output", "in.gym", "nowhere/out.bin", "Path not found"},
      {"no room to write", "in.gym", "/dev/full", "Disk full"},
      {"the same file", "in.gym", "in.gym", "Input and output are the same file"},
      {"the same file by another path", "in.gym", "./folder/../in.gym", "Input and output are the same file"},
  };
  for (const Case& c : cases) {
    const testing::Run run = convert(c.in, c.out);
    EXPECT_EQ(run.status, 1) << c.what;
    const std::string opening = "\r\nOpening files...\r\n";
    // The echoed names differ from case to case, so the comparison starts behind the opening line.
    // An ASSERT is needed here because the position is used for substr below.
    const size_t at = run.out.find(opening);
    ASSERT_NE(at, std::string::npos) << c.what;
    const std::string tail = run.out.substr(at + opening.size());
    // "Converting..." is expected before a full disk only: the other failures come while the names
    // are checked or the files are opened.
    const std::string expected_start = (c.message == "Disk full" ? "Converting...\r\n\r\n" : "") +
                                       std::string("\r\n") + c.message + " in module CONVRT   at address ";
    EXPECT_EQ(tail.substr(0, expected_start.size()), expected_start) << c.what << ": " << tail;
    // 9 characters of address, as in 0001:0000, and 2 of CR LF. The length proves that nothing
    // follows the report, while the address itself is left open.
    EXPECT_EQ(tail.size(), expected_start.size() + 9 + 2) << c.what << ": " << tail;
    EXPECT_EQ(run.err, "") << c.what;
  }
  EXPECT_EQ(read_file(dir / "in.gym"), kLog);  // never touched
  EXPECT_FALSE(exists(dir / "missing.gym"));
  EXPECT_FALSE(exists(dir / "out.bin"));  // no failure before the output's open created it
}

// The sanitizers' runtime needs descriptors of its own at this limit; the
// fault injection tests cover the message in every build.
#ifndef CONVRT_SANITIZED
TEST_F(ProgramTest, TooManyOpenFiles) {
  // setrlimit acts on the process that calls it, and the limit survives exec. The callback
  // therefore has to run in the child that becomes the converter, not in the test runner.
  const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n", {}, [] {
    // Room for the standard three and one more: the loader's libraries, then
    // the log; the output finds no descriptor left.
    const struct rlimit limit = {4, 4};
    setrlimit(RLIMIT_NOFILE, &limit);
  });
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("\r\nToo many files in module CONVRT   at address 000"), std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(dir / "in.gym"), kLog);
}
#endif

TEST_F(ProgramTest, LinksToTheInputAreRefusedAndTheLogKept) {
  // A hard link has another name but the same inode, and the symbolic link resolves to it.
  // Comparing names would miss both, and emptying the output on open would then destroy the log.
  ASSERT_EQ(link((dir / "in.gym").c_str(), (dir / "hard.gym").c_str()), 0);
  ASSERT_EQ(symlink("in.gym", (dir / "soft.gym").c_str()), 0);
  for (const char* out : {"hard.gym", "soft.gym"}) {
    const testing::Run run = convert("in.gym", out);
    EXPECT_EQ(run.status, 1) << out;
    EXPECT_NE(run.out.find("Input and output are the same file"), std::string::npos) << out;
  }
  EXPECT_EQ(read_file(dir / "in.gym"), kLog);
}

TEST_F(ProgramTest, ReadOnlyInputConvertedAndOlderOutputEmptied) {
  ASSERT_EQ(chmod((dir / "in.gym").c_str(), 0444), 0);
  // 5000 bytes are far more than the 42 that this log converts to, so an output that was
  // overwritten but not emptied would show EE bytes behind the result.
  write_file(dir / "out.bin", std::vector<uint8_t>(5000, 0xEE));
  const testing::Run run = convert("in.gym", "out.bin");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file(dir / "out.bin"), convert_log(kLog));
}

TEST_F(ProgramTest, LockedInputIsRefused) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // A process of its own holds the lock: record locks belong to a process, do not conflict with
  // locks of the same process, and are dropped when it closes any descriptor of the file.
  const pid_t holder = fork();
  if (holder == 0) {
    // A write lock needs a descriptor open for writing, hence O_RDWR.
    const int fd = open((dir / "in.gym").c_str(), O_RDWR);
    // The braces set start and length to 0. Counted from SEEK_SET, with length 0 meaning "to the
    // end of the file", the lock covers the whole log.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &lock);
    // Sent after the lock call, so the parent's read returns once the lock has been asked for.
    const char byte = 1;
    (void)!write(ready[1], &byte, 1);
    // The lock lasts as long as this process, so it sleeps until it is killed. _exit would end it
    // without running the test framework's cleanup a second time in the child.
    pause();
    _exit(0);
  }
  char byte = 0;
  // Blocks until the holder has sent its byte. Without this wait the converter could open the log
  // before it is locked.
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const testing::Run run = convert("in.gym", "out.bin");
  // The holder is killed and reaped before the checks, so a failed check leaves no sleeping child
  // behind.
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find(report("Permission denied", "0002:000D")), std::string::npos) << run.out;
}

TEST_F(ProgramTest, SignalsDuringTheConversionKeepAnExactPrefix) {
  // The log arrives through a FIFO that stays open: the converter has handled
  // every byte written when the signal comes, and must have written all the
  // frames they make. A cut command 1 at the end stands for "no more frames".
  std::vector<uint8_t> written;
  for (int i = 0; i < 2000; ++i) {
    // 14 bytes: four commands of three bytes and two frame ends. 2000 of them make 28,000 bytes,
    // which fit into a Linux pipe of the default 64 KiB at once.
    const std::vector<uint8_t> frame = hex("01 A4 22 01 A0 00 0128F0 00 012800 00");
    written.insert(written.end(), frame.begin(), frame.end());
    written.back() = 0;
    written[written.size() - 7] = static_cast<uint8_t>(i);  // a new fnum each time
  }
  std::vector<uint8_t> cut = written;
  cut.push_back(1);
  // Worked out once, for the same bytes are sent with each of the three signals.
  const std::vector<uint8_t> expected = convert_log(cut);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string fifo = dir / "live.gym";
    // Clears away the FIFO of the round before, for mkfifo fails on a name that exists. In the
    // first round there is nothing to remove and the failure is ignored.
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const testing::Run run = run_program(dir.path(), "live.gym\nout.bin\n", {}, {}, [&](int pid) {
      // Opening a FIFO for writing waits until a reader has it open, so from here on the converter
      // has reached its log.
      const int fd = open(fifo.c_str(), O_WRONLY);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, written.data(), written.size()), static_cast<ssize_t>(written.size()));
      // Every frame handled, and the converter asleep waiting for more.
      EXPECT_TRUE(testing::eventually([&] {
        return read_file(dir / "out.bin").size() == expected.size() && testing::blocked_in(pid, {SYS_read});
      }));
      kill(pid, signal_number);
      // The end has to come while the FIFO is open. Closing it first would give the converter an
      // end of input, and it could finish normally instead of by the signal.
      EXPECT_TRUE(testing::eventually([&] { return testing::ended(pid); }));  // before the end of the log
      close(fd);
    });
    // For example 130 for SIGINT, 143 for SIGTERM and 129 for SIGHUP.
    EXPECT_EQ(run.status, 128 + signal_number);  // died by the signal, after its report
    EXPECT_NE(run.out.find("Converting...\r\n\r\n\r\n*Break*\r\n"), std::string::npos) << run.out;
    EXPECT_EQ(read_file(dir / "out.bin"), expected) << signal_number;
  }
}

TEST_F(ProgramTest, ShortReadsFromAFifoAndAStreamOutput) {
  const std::vector<uint8_t> log = testing::random_log(11, 400);
  const std::string fifo = dir / "slow.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The output goes to /dev/stderr, a pipe here, so the converted bytes arrive in run.err. A
  // single message there would spoil the comparison.
  const testing::Run run = run_program(dir.path(), "slow.gym\n/dev/stderr\n", {}, {}, [&](int) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Parts of 333 bytes and a shorter last one if the size is no multiple. They ignore command
    // boundaries, so a command may be split between two reads.
    for (size_t at = 0; at < log.size(); at += 333) {
      const size_t n = std::min<size_t>(333, log.size() - at);
      ASSERT_EQ(write(fd, log.data() + at, n), static_cast<ssize_t>(n));
      // The converter takes each part before the next comes: a short read.
      ASSERT_TRUE(testing::eventually([&] {
        // FIONREAD tells how many bytes still wait in the pipe; 0 means that the converter has
        // taken the whole part.
        int queued = 0;
        return ioctl(fd, FIONREAD, &queued) == 0 && queued == 0;
      }));
    }
    close(fd);
  });
  EXPECT_EQ(run.status, 0);
  // run.err is a string, so its characters are turned into bytes before they are compared.
  EXPECT_EQ(std::vector<uint8_t>(run.err.begin(), run.err.end()), convert_log(log));
}

TEST_F(ProgramTest, LongConversionInterruptedKeepsAnExactPrefix) {
  // Half the log goes through a FIFO that stays open, so the signal is sure to
  // come before the end of the input, while the converter works or waits.
  const std::vector<uint8_t> log = tools::bench_log(4'000'000, false);
  const std::vector<uint8_t> full = convert_log(log);
  const std::string fifo = dir / "long.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const testing::Run run = run_program(dir.path(), "long.gym\nout.bin\n", {}, {}, [&](int pid) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const size_t half = log.size() / 2;
    // Returns when the pipe has accepted the whole half. Some of it may still be unread when the
    // signal comes, so the test cannot foretell the output's length, just that it is a prefix.
    ASSERT_EQ(write(fd, log.data(), half), static_cast<ssize_t>(half));
    kill(pid, SIGTERM);
    EXPECT_TRUE(testing::eventually([&] { return testing::ended(pid); }));  // before the end of the log
    close(fd);
  });
  EXPECT_EQ(run.status, 128 + SIGTERM);
  EXPECT_NE(run.out.find("*Break*"), std::string::npos) << run.out;
  const std::vector<uint8_t> written = read_file(dir / "out.bin");
  // Strictly shorter, since half of the log was never sent. The three-iterator std::equal below
  // also relies on it: it reads as many bytes from `full` as `written` holds.
  ASSERT_LT(written.size(), full.size());
  EXPECT_TRUE(std::equal(written.begin(), written.end(), full.begin())) << "not a prefix";
}

#ifndef CONVRT_SANITIZED
// The converter's own high-water mark, from /proc: rusage of a forked child
// would include the test runner's.
long high_water_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind with position 0 matches at the start of the line alone. The six characters of the
    // label are cut off, and stol skips the blanks and stops at the unit: "VmHWM:   1820 kB" gives
    // 1820.
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

TEST_F(ProgramTest, MemoryStaysSmallWhateverTheLogSize) {
  // 64 MB of log stream through a FIFO, and the peak is read before the
  // writer closes it: a converter that held its input would be far above.
  const std::string fifo = dir / "big.gym";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Stays -1 if the callback stops early, and the check for a positive value then fails instead of
  // passing the upper limit.
  long peak_kib = -1;
  const testing::Run run = run_program(dir.path(), "big.gym\nout.bin\n", {}, {}, [&](int pid) {
    std::FILE* out = std::fopen(fifo.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    tools::write_bench_log(out, 64'000'000, tools::BenchKind::kDrums);
    // Pushes what stdio still buffers into the FIFO, so that the whole log has been handed over
    // when the peak is read.
    std::fflush(out);
    // Must come before fclose: that ends the input, the converter finishes, and its memory figures
    // go with it.
    peak_kib = high_water_kib(pid);
    std::fclose(out);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_GT(peak_kib, 0);
  // 4096 KiB are 4 MiB, about a fifteenth of the log.
  EXPECT_LT(peak_kib, 4096);
}
#endif

TEST_F(ProgramTest, ArgumentsNeverStartTheDialogue) {
  const testing::Run help = run_program(dir.path(), "", {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("printf '%s\\n%s\\n' in.gym out.bin | convrt"), std::string::npos) << help.out;
  const testing::Run version = run_program(dir.path(), "", {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("convrt ", 0), 0U);
  for (const char* argument : {"in.gym", "-x", "--help-me"}) {
    // Valid answers wait on standard input, so a dialogue started by mistake would create out.bin,
    // which the check after the loop would find.
    const testing::Run bad = run_program(dir.path(), "in.gym\nout.bin\n", {argument});
    EXPECT_EQ(bad.status, 2) << argument;
    EXPECT_EQ(bad.out, "") << argument;
    EXPECT_EQ(bad.err.find("convrt: "), 0U) << argument;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_NE(bad.err.find("convrt-batch"), std::string::npos) << bad.err;
  }
  EXPECT_FALSE(exists(dir / "out.bin"));
  // The program ends before reading what is piped to it; the test goes on.
  const testing::Run early = run_program(dir.path(), std::string(8 << 20, '\n'), {"-x"});
  EXPECT_EQ(early.status, 2);
}

TEST_F(ProgramTest, HelpAndVersionInEveryForm) {
  const testing::Run help = run_program(dir.path(), "", {"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: convrt [-h | --help | --version]\n", 0), 0U);
  // The short option and each shortened form of --help must print exactly what the full form
  // prints. The answers on standard input must stay unused, as the missing out.bin shows at the
  // end.
  for (const char* form : {"-h", "--h", "--he", "--hel"}) {
    const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n", {form});
    EXPECT_EQ(run.status, 0) << form;
    EXPECT_EQ(run.out, help.out) << form;
  }
  for (const char* form : {"--v", "--vers"}) {
    const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n", {form});
    EXPECT_EQ(run.status, 0) << form;
    EXPECT_EQ(run.out, run_program(dir.path(), "", {"--version"}).out) << form;
  }
  EXPECT_FALSE(exists(dir / "out.bin"));
}

TEST_F(ProgramTest, ArgumentsAreAnsweredInOneLineWithTheBatchCommand) {
  // With exactly two names the second is taken as the output and moves behind -o; one name or
  // three are all inputs. Names are quoted where a shell would split or misread them, so it's.bin
  // becomes 'it'\''s.bin'. After "--" a name may start with a dash, and it is written as ./-in.gym
  // so that it cannot be read as an option.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"in.gym", "out.bin"},
       "convrt asks for the names of its files; to name them here, run: convrt-batch -o out.bin in.gym"},
      {{"in.gym"}, "convrt asks for the names of its files; to name them here, run: convrt-batch in.gym"},
      {{"my song.gym", "it's.bin"},
       "convrt asks for the names of its files; to name them here, run: convrt-batch -o 'it'\\''s.bin' 'my "
       "song.gym'"},
      {{"a.gym", "b.gym", "c.gym"},
       "convrt asks for the names of its files; to name them here, run: convrt-batch a.gym b.gym c.gym"},
      {{"--", "-in.gym", "out.bin"},
       "convrt asks for the names of its files; to name them here, run: convrt-batch -o out.bin './-in.gym'"},
      {{"-x"}, "unknown option -x: convrt takes only -h, --help and --version; perhaps: convrt-batch -x"},
      {{"-v", "in.gym"},
       "unknown option -v: convrt takes only -h, --help and --version; perhaps: convrt-batch -v in.gym"},
      {{"--help=1"},
       "--help takes no value: convrt takes only -h, --help and --version; perhaps: convrt-batch --help=1"},
      {{"--output=a b", "in.gym"},
       "unknown option --output: convrt takes only -h, --help and --version; perhaps: convrt-batch "
       "'--output=a "
       "b' in.gym"},
  };
  // Each refusal has status 2, an empty standard output and exactly one line of error, whatever
  // answers are waiting.
  for (const auto& [args, words] : cases) {
    const testing::Run run = run_program(dir.path(), "in.gym\nout.bin\n", args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(run.out, "") << ::testing::PrintToString(args);
    EXPECT_EQ(run.err, "convrt: " + words + "\n") << ::testing::PrintToString(args);
  }
  EXPECT_FALSE(exists(dir / "out.bin"));
#ifdef CONVRT_BATCH_BINARY
  // The command named, run by a shell as a user would paste it, does what
  // the dialogue does with those names.
  write_file(dir / "my song.gym", kLog);
  const testing::Run refused = run_program(dir.path(), "", {"my song.gym", "it's.bin"});
  // Skips the five characters of "run: " and takes the rest, including the line break, which
  // merely ends the command for the shell.
  const std::string command = refused.err.substr(refused.err.find("run: ") + 5);
  const std::string folder =
      std::string(CONVRT_BATCH_BINARY).substr(0, std::string(CONVRT_BATCH_BINARY).rfind('/'));
  // The folder of the batch program is put in front of PATH for this one command, so the bare name
  // in the message finds the program built with this test.
  const testing::Run pasted =
      testing::run_program_at("/bin/sh", dir.path(), "", {"-c", "PATH='" + folder + "':$PATH " + command});
  EXPECT_EQ(pasted.status, 0) << command << pasted.err;
  EXPECT_EQ(convert("my song.gym", "dialogue.bin").status, 0);
  // The name with an apostrophe must have come through the shell unchanged, or this file would not
  // exist under it.
  EXPECT_EQ(read_file(dir / "it's.bin"), read_file(dir / "dialogue.bin"));
#endif
}

}  // namespace
}  // namespace convrt
