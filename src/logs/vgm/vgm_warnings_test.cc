/*
 * Compares the warning texts word for word, so wording, order and singular or plural forms are all
 * pinned. The cases with a report start from plain(), which gives no warnings, and change only the
 * fields they are about; each expected text can then be traced to a field set in the test.
 */
#include "logs/vgm/vgm_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace convrt::logs::vgm {
namespace {

// Sets both header fields that warning_texts checks on every call: a clock of 0 would itself give
// a warning, and 0x171 is the newest version that gives none.
VgmReport plain() {
  VgmReport report;
  report.header.version = 0x171;
  report.header.ym2612_clock = 7670453;
  return report;
}

TEST(VgmWarnings, NoneForAPlainLog) {
  EXPECT_TRUE(warning_texts(plain()).empty());
  // The empty optional picks the overload for logs that may not be a VGM.
  EXPECT_TRUE(warning_texts(std::optional<VgmReport>()).empty());
  EXPECT_TRUE(left_out_texts(Omissions{}).empty());
}

// Every warning at once, in the order the programs print them; what was left
// out and counted is told again, without its ending, for -v.
TEST(VgmWarnings, EveryKindInOrder) {
  VgmReport report = plain();
  report.header.version = 0x172;
  // 329547 Hz above nominal: 4.30 %, and 72.8 cents rounded to 73.
  report.header.ym2612_clock = 8000000;
  // Printed in decimal, as 448.
  report.header.loop_start = 0x1C0;
  // Counts of 1 beside 2 and 3 exercise both the singular and the plural wording.
  report.omitted = {.second_chip = 1,
                    .other_chip = 2,
                    .other_chip_stream_writes = 3,
                    .missing_blocks = 1,
                    .cut_at = 77,
                    .fast_rates = 1,
                    .fastest = 2000000,
                    .loop_not_followed = true};
  const std::vector<std::string> expected = {
      "version 1.72 is newer than 1.71; read by the rules of 1.71",
      "the YM2612 clock is 8000000 Hz, 4.30 % above 7670453 Hz: the pitches will come out 73 cents low",
      "1 write to a second YM2612 or PSG left out",
      "2 commands for chips other than the YM2612 and the PSG left out",
      "3 stream writes aimed at chips other than the YM2612 and the PSG left out",
      "the loop point at offset 448 is not followed (--loops N plays it N more times)",
      "the commands end inside a command at offset 77, which is left out",
      "1 0x92 command set a DAC stream's rate above 1 MHz (the highest 2000000 Hz), far above any real "
      "sample rate",
      "1 0x95 command naming a data block that does not exist left out",
  };
  // The missing block comes last here, after the loop, cut and rate warnings, but directly after
  // the stream writes in the bare list below.
  EXPECT_EQ(warning_texts(report), expected);
  EXPECT_EQ(left_out_texts(report.omitted),
            (std::vector<std::string>{"1 write to a second YM2612 or PSG",
                                      "2 commands for chips other than the YM2612 and the PSG",
                                      "3 stream writes aimed at chips other than the YM2612 and the PSG",
                                      "1 0x95 command naming a data block that does not exist"}));
}

TEST(VgmWarnings, OnlyWhatThereWasAny) {
  Omissions omitted;
  omitted.missing_blocks = 2;
  EXPECT_EQ(left_out_texts(omitted),
            std::vector<std::string>{"2 0x95 commands naming a data block that does not exist"});
  // The same count again, now with its ending and behind a header warning. A clock of 0 gives its
  // own text and no percentage or cents.
  VgmReport report = plain();
  report.header.ym2612_clock = 0;
  report.omitted = omitted;
  EXPECT_EQ(warning_texts(report),
            (std::vector<std::string>{
                "the header gives no YM2612 clock; its writes are read as for one at 7670453 Hz",
                "2 0x95 commands naming a data block that does not exist left out"}));
}

}  // namespace
}  // namespace convrt::logs::vgm
