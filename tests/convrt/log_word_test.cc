// The dialogue's word on a log it cannot read, as users meet it: the real
// program on real files, its standard streams pipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/program_runner.h"

namespace convrt {
namespace {

using testing::concat;
using testing::hex;

// A block of 428 bytes, zero after its four letters. A caller appends the commands: with 01 28 F0
// 00 behind it the log is 432 bytes long.
std::vector<uint8_t> gymx_start() {
  std::vector<uint8_t> header(428, 0);
  header[0] = 'G';
  header[1] = 'Y';
  header[2] = 'M';
  header[3] = 'X';
  return header;
}

TEST(LogWord, NamesWhatTheFileIsAfterANormalEnd) {
  const struct {
    std::vector<uint8_t> log;
    const char* what;  ///< Empty for no word.
  } cases[] = {
      {concat({hex("56676D20"), std::vector<uint8_t>(252, 0)}), "is a VGM log"},
      {hex("1F 8B 08 00 00 00 00 00"), "is gzipped (a VGZ or another packed log)"},
      {concat({gymx_start(), hex("01 28 F0 00")}), "begins with a GYMX header (its commands may be packed)"},
      {hex("01 28 F0 00"), ""},
      {concat({hex("47"), std::vector<uint8_t>(300, 0)}), ""},
      {hex("47 59 4D 58 00"), ""},  // "GYMX" too short for its header
      {{}, ""},
  };
  for (const auto& c : cases) {
    // A folder for each case, so the output of one case is not there when the next one runs.
    testing::TempFolder dir;
    testing::write_file(dir / "my song.vgz", c.log);
    // Both names hold a blank, so the expected command has to quote both for a shell, whether the
    // answer was typed with quotes or without.
    const testing::Run run = testing::run_program(dir.path(), "\"my song.vgz\"\nout put.bin\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, testing::piped_transcript("\"my song.vgz\"", "out put.bin"));
    const std::string word =
        std::string("convrt: my song.vgz ") + c.what +
        ", not GYM commands; convert it with: convrt-batch -o 'out put.bin' 'my song.vgz'\r\n";
    // An empty `what` means that standard error must stay empty. Status and transcript are the
    // same with or without the word.
    EXPECT_EQ(run.err, *c.what == '\0' ? "" : word) << c.what;
  }
}

TEST(LogWord, NothingAfterAFailure) {
  testing::TempFolder dir;
  // The same bytes get a word after a normal end in the test above, so the silence here comes from
  // the failed output.
  testing::write_file(dir / "song.vgm", concat({hex("56676D20"), std::vector<uint8_t>(252, 0)}));
  const testing::Run run = testing::run_program(dir.path(), "song.vgm\nno/such/folder/out.bin\n");
  EXPECT_NE(run.out.find("Path not found"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace convrt
