// A loop pass reads the log that was opened: a file put in its place
// meanwhile is not read instead, by the inspector or the batch converter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/read_gate.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using Bytes = std::vector<uint8_t>;

/// A looping VGM of more than one read's worth of commands: `key` keys
/// channels on and off frame after frame.
Bytes long_loop(int key) {
  // The same calls run for any `key`, so two logs made here differ in the key-on operands and not
  // in the order or number of their commands.
  tools::VgmWriter writer;
  writer.write(0, 0x28, key);
  writer.mark_loop();
  for (int i = 0; i < 12000; ++i) {
    writer.write(0, 0x28, key);
    writer.wait(735);
    writer.write(0, 0x28, 0x00);
    writer.wait(735);
  }
  writer.end();
  return writer.bytes();
}

struct Program {
  const char* binary;
  std::vector<std::string> args;  ///< Reading in.vgm, writing out.
};

TEST(LoopPass, ReadsTheFileOpenedNotTheOneNowAtItsName) {
  const Bytes first = long_loop(0xF0);
  const Bytes second = long_loop(0xF1);
  // Equal sizes keep offsets such as the loop point's good in both logs: a program that read the
  // wrong one would still end with status 0, and only its output would tell.
  ASSERT_EQ(first.size(), second.size());
  // Past 131072 bytes, a reader taking 64 KiB at a time still has data left after its second read,
  // so the swap comes during the first pass, before the loop pass begins.
  ASSERT_GT(first.size(), 2U * 65536);
  for (const Program& program : {Program{CONVRT_DUMP_BINARY, {"--raw-log", "--loops", "1", "in.vgm", "out"}},
                                 Program{CONVRT_BATCH_BINARY, {"--loops", "1", "-o", "out", "in.vgm"}}}) {
    testing::TempFolder dir;
    testing::write_file(dir / "in.vgm", first);
    // An undisturbed run gives the bytes to expect. Its output is then unlinked, so that the
    // second run cannot pass on what this one left.
    const testing::Run pristine = testing::run_program_at(program.binary, dir.path(), "", program.args);
    ASSERT_EQ(pristine.status, 0) << pristine.err;
    const Bytes expected = testing::read_file(dir / "out");
    ::unlink((dir / "out").c_str());
    testing::write_file(dir / "other.vgm", second);
    testing::Run run;
    {
      // Once the first pass reads its second block, the other log takes the name.
      testing::ReadGate gate(dir / "in.vgm", [&](int read) {
        // The rename moves the name in one step, while a descriptor already open stays on the
        // first log; a program that opened in.vgm again by name would get the 0xF1 keys. It is
        // done at one read only, since a second rename would find other.vgm gone and fail.
        if (read == 2) {
          EXPECT_EQ(std::rename((dir / "other.vgm").c_str(), (dir / "in.vgm").c_str()), 0);
        }
      });
      // A skip returns from the whole test, so the other program is not tried either.
      if (!gate.available()) {
        GTEST_SKIP() << "no read of a file can be held here: " << gate.fault();
      }
      run = testing::run_program_at(program.binary, dir.path(), "", program.args);
    }
    // other.vgm is gone only if the rename took place; without this check a run with no swap would
    // pass and prove nothing.
    EXPECT_FALSE(testing::exists(dir / "other.vgm")) << "the log was never read twice";
    EXPECT_EQ(run.status, 0) << program.binary << run.err;
    EXPECT_TRUE(testing::read_file(dir / "out") == expected) << program.binary;
  }
}

TEST(LoopPass, APipeIsRefusedAndAMissingFileSaysWhy) {
  testing::TempFolder dir;
  // Nothing ever writes to this pipe, so a program that opened it the ordinary blocking way would
  // hang: the refusal must not wait for a writer.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* binary;
    std::vector<std::string> args;
    std::string err;
  };
  const std::string pipe = "--loops reads the log again from its loop point, which a pipe cannot give\n";
  // A name that does not exist must give the system's reason, not the words about a pipe, though
  // neither can be read twice.
  for (const Case& c : {
           Case{CONVRT_DUMP_BINARY,
                {"--raw-log", "--loops", "1", "fifo", "out"},
                "convrt-dump: fifo: " + pipe},
           Case{CONVRT_BATCH_BINARY, {"--loops", "1", "-o", "out", "fifo"}, "convrt-batch: fifo: " + pipe},
           Case{CONVRT_DUMP_BINARY,
                {"--raw-log", "--loops", "1", "missing.vgm", "out"},
                "convrt-dump: missing.vgm: No such file or directory\n"},
           Case{CONVRT_DUMP_BINARY,
                {"--summary", "--loops", "1", "missing.vgm"},
                "convrt-dump: missing.vgm: No such file or directory\n"},
           Case{CONVRT_BATCH_BINARY,
                {"--loops", "1", "-o", "out", "missing.vgm"},
                "convrt-batch: missing.vgm: No such file or directory\n"},
       }) {
    const testing::Run run = testing::run_program_at(c.binary, dir.path(), "", c.args);
    EXPECT_EQ(run.status, 1) << c.args[c.args.size() - 1];
    EXPECT_EQ(run.err, c.err);
    // The folder serves all the cases, so an output left by one would fail the later ones too.
    EXPECT_FALSE(testing::exists(dir / "out"));
  }
}

}  // namespace
}  // namespace convrt
