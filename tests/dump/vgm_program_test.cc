// The VGM path as users meet it: the real convrt-dump on real files.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::hex;

// The program gets the temporary folder as its place to run, so tests pass bare file names and can
// compare messages such as "bad.vgm: ..." exactly. The input text becomes its standard input.
testing::Run dump(const std::string& folder, const std::vector<std::string>& args,
                  const std::string& input = "") {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, input, args);
}

/// A VGZ of a key on, a frame and a key off after a loop point.
std::vector<uint8_t> looping_vgz() { return tools::gzipped(tools::looping_vgm()); }

TEST(VgmProgram, RawLogLoopsAndWarnings) {
  testing::TempFolder dir;
  testing::write_file(dir / "song.vgz", looping_vgz());
  const testing::Run once = dump(dir.path(), {"--raw-log", "song.vgz", "once.gym"});
  EXPECT_EQ(once.status, 0);
  // The loop point sits after the key on and before the wait, so one pass gives the key on, a
  // frame end (00) and the key off.
  EXPECT_EQ(testing::read_file(dir / "once.gym"), hex("0128F0 00 012800"));
  // 259 is the 256 bytes before the commands plus the three bytes of the key on.
  EXPECT_EQ(once.err,
            "convrt-dump: song.vgz: warning: the loop point at offset 259 is not followed "
            "(--loops N plays it N more times)\n");
  const testing::Run twice = dump(dir.path(), {"--loops", "2", "--raw-log", "--", "song.vgz", "twice.gym"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.err, "");
  // Two more passes repeat only what follows the loop point: 00 012800 stands three times, the key
  // on once.
  EXPECT_EQ(testing::read_file(dir / "twice.gym"), hex("0128F0 00 012800 00 012800 00 012800"));
  // Read again from the loop point: a pipe cannot.
  const std::vector<uint8_t> vgz = looping_vgz();
  const testing::Run piped =
      dump(dir.path(), {"--raw-log", "--loops", "1", "-", "piped.gym"}, std::string(vgz.begin(), vgz.end()));
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find("standard input: --loops reads the log again"), std::string::npos) << piped.err;
  EXPECT_FALSE(testing::exists(dir / "piped.gym"));
  // Usage errors end with status 2, unlike the status 1 of a log that cannot be converted. The
  // rows cover a count too large, negative, with trailing text, missing or given twice, then
  // --loops with --log, and --loops after "--", where it is no longer an option.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--raw-log", "--loops", "256", "song.vgz", "x.gym"},
           {"--raw-log", "--loops", "-1", "song.vgz", "x.gym"},
           {"--raw-log", "--loops", "1x", "song.vgz", "x.gym"},
           {"--raw-log", "song.vgz", "x.gym", "--loops"},
           {"--raw-log", "--loops", "1", "--loops", "1", "song.vgz", "x.gym"},
           {"--log", "--loops", "1", "song.vgz"},
           {"--raw-log", "song.vgz", "--", "--loops", "1", "x.gym"}}) {
    const testing::Run run = dump(dir.path(), args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(testing::exists(dir / "x.gym"));
  }
}

TEST(VgmProgram, RefusalsLeaveNothing) {
  testing::TempFolder dir;
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  // A valid write comes first, so the failure falls at 256 + 3 = 259, after there is already
  // something to convert.
  writer.commands().push_back(0x01);
  testing::write_file(dir / "bad.vgm", writer.bytes());
  const testing::Run run = dump(dir.path(), {"--raw-log", "bad.vgm", "out.gym"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "convrt-dump: bad.vgm: undefined command byte 0x01 at offset 259\n");
  EXPECT_FALSE(testing::exists(dir / "out.gym"));
  std::vector<uint8_t> broken = looping_vgz();
  // XOR with a nonzero value is sure to change the byte, and the middle one leaves the gzip
  // signature intact, so the file is still taken for gzip.
  broken[broken.size() / 2] ^= 0x55;
  testing::write_file(dir / "broken.vgz", broken);
  const testing::Run gzip = dump(dir.path(), {"--raw-log", "broken.vgz", "out.gym"});
  EXPECT_EQ(gzip.status, 1);
  EXPECT_NE(gzip.err.find("convrt-dump: broken.vgz: the gzip data"), std::string::npos) << gzip.err;
  EXPECT_FALSE(testing::exists(dir / "out.gym"));
}

TEST(VgmProgram, ListingShowsHeaderCommandsAndTagsSafely) {
  testing::TempFolder dir;
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF1);
  // One wait spans two frames of 735 samples, so both frame ends are listed at the same offset:
  // 256, plus three bytes of write, plus three of wait, is 262. At 44100 Hz, 1470 samples last
  // 0.033 s, shown as 0.03.
  writer.wait(735 * 2);
  writer.end();
  // The title mixes control characters, which must come out as visible \x1B and \x07, with
  // three-byte and four-byte UTF-8 characters, which must come out unchanged.
  writer.tags({"Zone \x1b]0;owned\x07 \xe6\x97\xa5 \xf0\x9f\x8e\xb5", "", "A Game", "", "", "", "Someone", "",
               "", "", ""});
  testing::write_file(dir / "song.vgz", tools::gzipped(writer.bytes()));
  const testing::Run run = dump(dir.path(), {"--log", "song.vgz"});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* text : {"header   VGM 1.71, commands from offset 256 (offsets in the inflated data)\n",
                           "  YM2612     7670453 Hz\n", "  total      1470 samples: 0.03 s, 2 frames\n",
                           "@256      01 28 F1  port 0  key on ch2", "@262      00        end of frame 1\n",
                           "@262      00        end of frame 2\n", "end      2 frame ends",
                           "  title              Zone \\x1B]0;owned\\x07 \xe6\x97\xa5 \xf0\x9f\x8e\xb5\n",
                           "  game               A Game\n", "  author             Someone\n"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
  // Finding the escaped title above does not rule out a raw escape byte elsewhere, so the whole
  // output is searched.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace convrt
