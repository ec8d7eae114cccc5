// VGM and VGZ logs turned into GYM commands, case by case: byte sequences
// made by the VGM writer the tools and tests share (tools/vgm_writer.h), and the GYM bytes they become.
#include <gtest/gtest.h>

#include <sstream>

#include "base/error.h"
#include "logs/raw_log.h"
#include "logs/vgm/vgm_warnings.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "vgm_writer.h"

namespace convrt::logs::vgm {
namespace {

using testing::concat;
using testing::hex;
using tools::VgmWriter;

namespace testing {
/// Bytes as hexadecimal text, for readable failures.
std::string hex_text(const std::vector<uint8_t>& bytes) {
  std::string text;
  char byte[4];
  for (const uint8_t b : bytes) {
    // Two digits, a space and the closing NUL take exactly the four chars of `byte`, so a longer
    // format would be cut. Each byte leaves a trailing space, which lets texts made here be joined
    // to other command strings with `+`.
    std::snprintf(byte, sizeof byte, "%02X ", b);
    text += byte;
  }
  return text;
}
}  // namespace testing

/// What a VGM became: the GYM bytes and warnings, or the refusal.
struct Converted {
  // Filled only after the whole conversion has succeeded; a refusal leaves it empty even if the
  // sink had already taken bytes.
  std::vector<uint8_t> gym;
  std::vector<std::string> warnings;
  // Empty on success, so the tests compare it with "" before they trust `gym`.
  std::string error;

  // Matches part of a text, so a test can name just the count or wording it cares about. A
  // negative check such as `warns("clock")` therefore relies on no unrelated warning using that
  // word.
  [[nodiscard]] bool warns(const std::string& text) const {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(text) != std::string::npos; });
  }
};

// Runs one log through `write_raw_log` from memory and gathers the outcome in one value, so that a
// test can check bytes, warnings and refusal side by side. `loops` is how many times the log is
// played again from its loop point after the first pass.
Converted convert(const std::vector<uint8_t>& file, int loops = 0) {
  Converted result;
  MemorySource source(file, 1000);  // small reads, as from a pipe
  MemorySink sink;
  ReadOptions options;
  options.loops = loops;
  // A loop pass reads the file anew, in pieces of 777 bytes rather than 1000, so the breaks
  // between reads fall at other offsets than in the first pass. The lambda holds `file` by
  // reference, which is enough because it is used only within this call.
  options.reopen = [&file] { return std::make_unique<MemorySource>(file, 777); };
  try {
    // The warnings and the bytes are both assigned after the call returns; if it throws, both stay
    // empty and only `error` is set.
    result.warnings = vgm::warning_texts(write_raw_log(source, sink, options));
    result.gym = sink.bytes;
  } catch (const base::Error& error) {
    // Only the library's own refusals become text. Another exception type passes through and fails
    // the test that called.
    result.error = error.what();
  }
  return result;
}

/// A VGM of the given version holding `commands` (hexadecimal).
std::vector<uint8_t> vgm(const std::string& commands, uint32_t version = 0x171) {
  // With the default version the commands start at offset 0x100, or 256, which is where the
  // offsets in the expected messages come from: a command after one three-byte write sits at 259.
  VgmWriter writer(version);
  writer.commands() = hex(commands);
  return writer.bytes();
}

/// A case of the table: commands in, GYM commands out.
struct Case {
  const char* name;
  std::string commands;
  std::string gym;
  // Matters only where a command's length depends on the version, as for 0x40; the other cases
  // leave it at 1.71.
  uint32_t version = 0x171;
};

// Converts each case on its own, so no bank, stream or position carries over from one to the next.
// The checks are EXPECTs: a failing case is reported by name and the rest still run.
void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Converted out = convert(vgm(c.commands, c.version));
    EXPECT_EQ(out.error, "") << c.name;
    // Compared as text so that a mismatch prints as readable hexadecimal; passing the expected
    // string through `hex` and back evens out its spacing.
    EXPECT_EQ(testing::hex_text(out.gym), testing::hex_text(hex(c.gym))) << c.name;
  }
}

// Stream set-up shared by the stream cases: stream 0 to the YM2612's DAC,
// bank 0 holding 10 11 12 13 14, at 44100 Hz (one write a sample) or 22050.
const std::string kBank = "67 66 00 05000000 1011121314 ";
// 0x90 ties stream 0 to chip 02, port 0, register 2A; 0x91 gives it bank 0, step 1 and base 0. It
// is built from `kBank`, which must stay defined above it, since strings in one file are
// initialized in order.
const std::string kDac = kBank + "90 00 02 00 2A 91 00 00 01 00 ";
// The rate is little-endian: 44 AC 00 00 is 0xAC44, or 44100. The trailing space keeps the joined
// commands apart.
const std::string k44100 = "92 00 44AC0000 ";
const std::string k22050 = "92 00 22560000 ";

// In the GYM bytes 00 ends a frame, 01 and 02 are writes to the YM2612's two ports and 03 is a PSG
// write. A frame end is due each 735 samples: DE02 waits 734, so the next write still belongs to
// the first frame, and 0x70 adds the one sample that completes it.
TEST(Vgm, CommandsAndWaits) {
  // PAL waits are 882 samples, so five make 4410, exactly six frames: the whole frames after each
  // are 1, 2, 3, 4 and 6, hence the double 00 before the last write. The 0x40 cases share their
  // bytes: skipping two leaves 52 50 01, a YM2612 write, while skipping three leaves 50 01, a PSG
  // write.
  expect_cases({
      {"each port and the PSG", "52 28 F0 53 30 71 50 9F 4F FF 00", "0128F0 023071 039F"},
      {"a frame is 735 samples", "52 28 F0 61 DF02 52 28 00", "0128F0 00 012800"},
      {"0x62 and 0x63", "62 52 28 00 63 52 28 01", "00 012800 00 012801 00"},
      {"0x7n is n + 1, a write just before a frame edge stays before it", "61 DE02 52 2A 01 70 52 2A 02",
       "012A01 00 012A02"},
      {"frame ends after the last command are rounded up", "52 28 F0 71", "0128F0 00"},
      {"five PAL frames in six", "63 502A 63 502A 63 502A 63 502A 63 502A",
       "00 032A 00 032A 00 032A 00 032A 00 00 032A"},
      {"the end command stops the log", "52 28 F0 66 52 28 00", "0128F0"},
      {"second chip dropped", "A2 28 F0 A3 30 71 30 9F 3F FF 52 2A 00", "012A00"},
      {"other chips skipped by length",
       "51 0000 5F 0000 A0 0000 B0 0000 C0 000000 D0 000000 E1 00000000 "
       "31 00 68 66 00 000000 000000 000000 52 2A 00",
       "012A00"},
      {"0x40 takes 2 bytes before 1.60", "40 52 52 50 01", "015001", 0x150},
      {"0x40 takes 3 bytes from 1.60", "40 52 52 50 01", "0301", 0x160},
  });
}

// 0x8n takes the byte at the bank position, moves the position on by one and waits n samples; 0xE0
// sets the position. In the first case 8F waits 15 samples, and that alone brings the closing
// frame end; cases whose waits are all 0 have none.
TEST(Vgm, BankZeroThroughTheDac) {
  expect_cases({
      {"0x8n writes the byte and waits n", "67 66 00 03000000 AABBCC 80 8F 80 80 E0 01000000 80",
       "012AAA 012ABB 012ACC 012ABB 00"},
      {"past the bank no write, the position still advances",
       "67 66 00 02000000 AABB E0 05000000 80 E0 01000000 80 80 80", "012ABB"},
      {"blocks append to their bank", "67 66 00 01000000 AA 67 66 00 01000000 BB 80 80", "012AAA 012ABB"},
      {"the size's top bit is not part of it", "67 66 00 02000080 AABB 80 80", "012AAA 012ABB"},
      {"other banks and skipped types stay out of bank 0",
       "67 66 01 01000000 AA 67 66 80 01000000 BB "
       "67 66 C0 02000000 CCDD 67 66 00 01000000 EE 80 80",
       "012AEE"},
  });
}

// 0x93 holds the stream, a 4-byte start, a mode byte and a 4-byte length. The mode's low digit
// says how the length counts, 0x10 reverses and 0x80 loops. A wait makes the writes due from its
// first sample up to, but not including, its end; so at one write a sample a wait of 2 makes two,
// and a command at the end of a wait comes before a stream write due at that sample.
TEST(Vgm, DacStreams) {
  // Counts round differently: mode 3 over five bytes by two makes three writes, 0x95 over the same
  // block makes floor(5 / 2) = 2. After a rate change the next write is due one new period later:
  // set to 22050 Hz at sample 0, write 0 moves to sample 2, behind the command at sample 1. At 60
  // Hz writes fall on 0, 735 and 1470, each after the frame end due at the same sample.
  expect_cases({
      {"mode 1: l writes, one a sample", kDac + k44100 + "93 00 00000000 01 03000000 61 0A00",
       "012A10 012A11 012A12 00"},
      {"port 1 and the PSG",
       kBank + "90 00 02 01 B6 90 01 00 00 00 91 00 00 01 00 91 01 00 01 00 " + k44100 +
           "92 01 44AC0000 93 00 00000000 01 01000000 93 01 01000000 01 01000000 61 0100",
       "02B610 0311 00"},
      {"mode 2: milliseconds at the rate", kDac + "92 00 E8030000 93 00 00000000 02 03000000 61 0001",
       "012A10 012A11 012A12 00"},
      {"mode 2: 1 ms at 1500 Hz is one write", kDac + "92 00 DC050000 93 00 00000000 02 01000000 61 0001",
       "012A10 00"},
      {"mode 3: to the bank's end, by step and base",
       kBank + "90 00 02 00 2A 91 00 00 02 01 " + k44100 + "93 00 00000000 03 00000000 61 0A00",
       "012A11 012A13 00"},
      {"mode 3: a last step that only begins in the bank counts",
       kBank + "90 00 02 00 2A 91 00 00 02 00 " + k44100 + "93 00 01000000 03 00000000 61 0A00",
       "012A11 012A13 00"},
      {"mode 3 from the start: five bytes by two make three writes",
       kBank + "90 00 02 00 2A 91 00 00 02 00 " + k44100 + "93 00 00000000 03 00000000 61 0A00",
       "012A10 012A12 012A14 00"},
      {"loop", kDac + k44100 + "93 00 03000000 81 02000000 61 0500", "012A13 012A14 012A13 012A14 012A13 00"},
      {"reverse", kDac + k44100 + "93 00 00000000 11 03000000 61 0A00", "012A12 012A11 012A10 00"},
      {"reverse and loop", kDac + k44100 + "93 00 00000000 91 02000000 61 0300", "012A11 012A10 012A11 00"},
      {"FFFFFFFF keeps the start",
       kDac + k44100 + "93 00 02000000 01 01000000 61 0100 93 00 FFFFFFFF 01 01000000 61 0100",
       "012A12 012A12 00"},
      {"mode 0 and 4 change nothing",
       kDac + k44100 +
           "93 00 01000000 01 01000000 61 0100 "
           "93 00 03000000 00 05000000 93 00 03000000 84 05000000 93 00 FFFFFFFF 01 01000000 61 0100",
       "012A11 012A11 00"},
      {"count 0 still sets the start that FFFFFFFF keeps",
       kDac + k44100 + "93 00 03000000 01 00000000 93 00 FFFFFFFF 01 01000000 61 0100", "012A13 00"},
      {"count 0 stops a playing stream",
       kDac + k44100 +
           "93 00 00000000 01 05000000 61 0100 "
           "93 00 00000000 01 00000000 61 0A00",
       "012A10 00"},
      {"a byte outside the bank counts but is not written",
       kDac + k44100 + "93 00 03000000 01 04000000 61 0A00", "012A13 012A14 00"},
      {"writes at 22050 Hz, due at T + floor(i x 44100 / f)",
       kDac + k22050 + "93 00 00000000 01 03000000 61 0600", "012A10 012A11 012A12 00"},
      {"a write due with a command comes after it",
       kDac + k22050 + "93 00 00000000 01 02000000 61 0200 52 28 F0 61 0100", "012A10 0128F0 012A11 00"},
      {"frame ends fall between stream writes", kDac + "92 00 3C000000 93 00 00000000 01 03000000 62 62 62",
       "012A10 00 012A11 00 012A12 00"},
      {"a rate change re-anchors",
       kDac + k22050 + "93 00 00000000 01 04000000 61 0100 92 00 44AC0000 61 0300",
       "012A10 012A11 012A12 00"},
      {"a rate change at the start re-anchors write 0",
       kDac + k44100 + "93 00 00000000 01 01000000 " + k22050 + "61 0100 52 28 00 61 0200",
       "012800 012A10 00"},
      {"rate 0 makes no writes", kDac + "93 00 00000000 01 02000000 61 0A00", "00"},
      {"stop", kDac + k44100 + "93 00 00000000 01 05000000 61 0200 94 00 61 0A00", "012A10 012A11 00"},
      {"0x94 FF stops every stream; 0xFF is otherwise ignored",
       kDac + "90 01 02 00 2B 91 01 00 01 00 " + k44100 +
           "92 01 44AC0000 90 FF 02 00 2C 93 FF 00000000 01 01000000 "
           "93 00 00000000 01 05000000 93 01 00000000 01 05000000 61 0100 94 FF 61 0A00",
       "012A10 012B10 00"},
      {"ties go by stream id",
       kDac + "90 01 02 00 2B 91 01 00 01 00 92 01 44AC0000 " + k44100 +
           "93 01 00000000 01 01000000 93 00 01000000 01 01000000 61 0100",
       "012A11 012B10 00"},
      {"no writes before 0x90; other chips dropped",
       kBank + "91 00 00 01 00 " + k44100 +
           "93 00 00000000 01 01000000 61 0100 90 00 82 00 2A 93 00 00000000 01 01000000 61 0100 "
           "90 00 05 00 2A 93 00 00000000 01 01000000 61 0100",
       "00"},
      {"0x95 plays a block",
       kDac + "67 66 00 02000000 2021 " + k44100 + "95 00 0100 00 61 0A00 95 00 0000 10 61 0300",
       "012A20 012A21 012A14 012A13 012A12 00"},
      {"0x95 loops, counts floor(size / step), and sets what FFFFFFFF keeps",
       kBank + "90 00 02 00 2A 91 00 00 02 00 " + k44100 +
           "95 00 0000 01 61 0500 93 00 FFFFFFFF 01 01000000 61 0100",
       "012A10 012A12 012A10 012A12 012A10 012A10 00"},
      {"0x95 of a missing block leaves the stream",
       kDac + k44100 + "93 00 00000000 01 02000000 95 00 0500 00 61 0A00", "012A10 012A11 00"},
      {"streams stop at the end", kDac + k44100 + "93 00 00000000 81 01000000 61 0200", "012A10 012A10 00"},
  });
}

TEST(Vgm, AStreamAtAnyRateCostsOnlyTheCommandsItMakes) {
  // 4294967295 Hz for 65535 samples: 6,382,555,141 writes, passed over a run
  // at a time where they make no command.
  const std::string fastest = "92 00 FFFFFFFF ";
  // Chip 05 is neither the YM2612 nor the PSG, so the stream makes no GYM command, yet its writes
  // are still counted. The count is 65535 x 4294967295 / 44100 rounded up, because write 0 falls
  // on sample 0.
  const Converted other =
      convert(vgm(kBank + "90 00 05 00 2A 91 00 00 01 00 " + fastest + "93 00 00000000 81 05000000 61 FFFF"));
  EXPECT_EQ(other.error, "");
  EXPECT_TRUE(other.warns("6382555141 stream writes aimed at chips other than")) << other.warnings.size();
  // 65535 samples are 89 whole frames and a part, rounded up to 90 frame ends.
  EXPECT_EQ(other.gym, std::vector<uint8_t>(90, 0));

  // Audible, looping over a count far beyond the bank: five writes, then
  // 4294967290 outside the bank, then the loop's next five at sample 44100.
  const Converted dac = convert(vgm(kDac + fastest + "93 00 00000000 81 FFFFFFFF 61 FFFF"));
  EXPECT_EQ(dac.error, "");
  const std::vector<uint8_t> five = hex("012A10 012A11 012A12 012A13 012A14");
  // The length equals the rate, so one round of the loop lasts exactly a second: 44100 samples, or
  // 60 frames. The remaining 21435 samples round up to 30 frames, again 90 in all.
  EXPECT_EQ(
      testing::hex_text(dac.gym),
      testing::hex_text(concat({five, std::vector<uint8_t>(60, 0), five, std::vector<uint8_t>(30, 0)})));
}

// Counts from different sources meet in one warning: the four second-chip writes are A2, 30 and
// two made by a stream aimed at chip 82. The lone 52 at the end is the command that gets cut off.
TEST(Vgm, WarningsOnceEachWithACount) {
  VgmWriter writer;
  writer.commands() = hex(kDac + k44100 +
                          "A2 28 F0 30 00 51 0000 51 0000 51 0000 95 00 0700 00 95 00 0700 00 "
                          "90 00 82 00 2A 93 00 00000000 01 02000000 61 0200 90 00 05 00 2A 93 00 00000000 "
                          "01 03000000 61 0300 52");
  // 0x2C is the YM2612 clock field. 8000000 / 7670453 is about 1.0430, which gives the 4.30 % and,
  // as 1200 x log2 of it, the 73 cents.
  writer.set_field(0x2C, 8000000);
  const Converted out = convert(writer.bytes());
  EXPECT_EQ(out.error, "");
  for (const char* text : {"4 writes to a second YM2612 or PSG", "3 commands for chips other than the YM2612",
                           "3 stream writes aimed at chips other", "2 0x95 commands naming a data block",
                           "the commands end inside a command at offset",
                           "8000000 Hz, 4.30 % above 7670453 Hz", "73 cents low"}) {
    EXPECT_TRUE(out.warns(text)) << text;
  }
  // Seven texts are looked for but six warnings expected, since the percentage and the cents both
  // speak of the clock. The exact number also catches a warning repeated for each occurrence.
  EXPECT_EQ(out.warnings.size(), 6U) << ::testing::PrintToString(out.warnings);
  // The same writer is edited from here on, so each change stays in force for the conversions
  // after it, including version 1.72.
  writer.set_field(0x2C, 0);
  writer.set_field(0x08, 0x172);
  const Converted unclocked = convert(writer.bytes());
  EXPECT_TRUE(unclocked.warns("no YM2612 clock"));
  EXPECT_TRUE(unclocked.warns("version 1.72 is newer than 1.71"));
  // 0.1 % of 7670453 is 7670.453, so 7670 is the largest whole difference still within the
  // tolerance.
  writer.set_field(0x2C, 7670453 + 7670);  // within 0.1 %
  EXPECT_FALSE(convert(writer.bytes()).warns("clock"));
  // The clock field's top two bits are flags, not part of the clock.
  writer.set_field(0x2C, 0xC0000000U | 7670453);
  EXPECT_FALSE(convert(writer.bytes()).warns("clock"));
  // The counterpart of the check above: a flag bit must be masked off, not make the reader pass
  // over the clock altogether.
  writer.set_field(0x2C, 0x40000000U | 8000000);
  EXPECT_TRUE(convert(writer.bytes()).warns("8000000 Hz, 4.30 % above"));
}

TEST(Vgm, Refusals) {
  // The write before each code takes offsets 256 to 258, so the undefined byte stands at 259. Such
  // a byte has to be refused because its length, and with it the start of the next command, is
  // unknown.
  for (const char* code : {"01", "2F", "60", "64", "65", "69", "6F", "96", "9F"}) {
    const Converted out = convert(vgm(std::string("52 28 F0 ") + code));
    EXPECT_EQ(out.error, std::string("undefined command byte 0x") + code + " at offset 259") << code;
    EXPECT_TRUE(out.gym.empty());
  }
  VgmWriter past;
  past.commands() = hex("52 28 F0");
  // Header offsets count from the field that holds them: 0x34 + 0x100 = 308, past the file's 259
  // bytes.
  past.set_field(0x34, 0x100);
  EXPECT_EQ(convert(past.bytes()).error,
            "the VGM data offset 308 lies at or past the end of the data (259 bytes)");
  // Now the offset is exactly 259, the end of the file: a log with no byte of commands is refused
  // as well.
  past.set_field(0x34, 0x100 - 0x34 + 3);
  EXPECT_NE(convert(past.bytes()).error, "");
  std::vector<uint8_t> broken = tools::gzipped(vgm("52 28 F0 61 FFFF 52 28 00"));
  // Byte 20 lies beyond gzip's fixed ten-byte header, so the layer is still recognized as gzip and
  // the failure comes later, while inflating.
  broken[20] ^= 0xFF;
  EXPECT_NE(convert(broken).error.find("the gzip data do not inflate"), std::string::npos);
  std::vector<uint8_t> cut = tools::gzipped(vgm("52 28 F0"));
  // Takes off half of gzip's eight-byte trailer. The commands themselves are complete, so the
  // refusal shows that the layer is read to its end even after they are done.
  cut.resize(cut.size() - 4);
  EXPECT_NE(convert(cut).error.find("the gzip data end before their stream does"), std::string::npos);
}

TEST(Vgm, HeaderOffsets) {
  // Three writes with different values, three bytes each, so the output shows exactly which
  // stretch of the commands was read.
  const std::vector<uint8_t> commands = hex("52 28 F0 52 28 00 52 28 01");
  struct HeaderCase {
    const char* name;
    uint32_t version;
    // Field position to value, written over what the writer put there. Values are relative to the
    // field itself: an end at 0x106 is stored at 0x04 as 0x106 - 4.
    std::map<size_t, uint32_t> fields;
    const char* gym;
  };
  const HeaderCase cases[] = {
      {"EOF 0: the file's end", 0x171, {{0x04, 0}}, "0128F0 012800 012801"},
      {"EOF inside the commands", 0x171, {{0x04, 0x100 + 6 - 4}}, "0128F0 012800"},
      {"EOF before the start is not used", 0x171, {{0x04, 0x10}}, "0128F0 012800 012801"},
      {"EOF past the file is not used", 0x171, {{0x04, 0x10000}}, "0128F0 012800 012801"},
      {"GD3 inside the commands", 0x171, {{0x14, 0x100 + 3 - 0x14}}, "0128F0"},
      {"GD3 at the start does not count", 0x171, {{0x14, 0x100 - 0x14}}, "0128F0 012800 012801"},
      {"data offset at 0x34", 0x171, {{0x34, 0x100 + 3 - 0x34}}, "012800 012801"},
      {"before 1.50 the commands start at 0x40", 0x101, {{0x34, 0x20}}, "0128F0 012800 012801"},
      {"1.50 reads the data offset", 0x150, {{0x34, 0x100 + 3 - 0x34}}, "012800 012801"},
  };
  for (const HeaderCase& c : cases) {
    VgmWriter writer(c.version);
    writer.commands() = commands;
    if (c.version < 0x150) {
      // The 0x40-byte header of old versions: the commands follow at once.
      writer.set_field(0x04, 0);
    }
    // Applied last, so a case can override the zero end set just above. In the case for 1.01 the
    // field at 0x34 would lead to 0x54, past a file that ends at 0x49; reading it could not give
    // the three writes.
    for (const auto& [at, value] : c.fields) {
      writer.set_field(at, value);
    }
    const Converted out = convert(writer.bytes());
    EXPECT_EQ(out.error, "") << c.name;
    EXPECT_EQ(out.gym, hex(c.gym)) << c.name;
  }
  // The clock is read at 0x10 before 1.10.
  VgmWriter old(0x101);
  old.commands() = hex("52 28 F0");
  // The commands hold nothing else to warn of, and the value is far from 7670453, so the clock
  // warning quotes it.
  old.set_field(0x10, 4000000);
  EXPECT_TRUE(convert(old.bytes()).warns("4000000 Hz"));
}

TEST(Vgm, LoopsAndCutCommands) {
  // A looping stream of two writes at 60 Hz, then the loop point, a block
  // for bank 0 and a frame.
  const auto looping = [](const std::string& after_loop) {
    VgmWriter writer;
    writer.commands() = hex(kDac + "92 00 3C000000 93 00 00000000 81 02000000 52 28 F0");
    // Must come before the commands after the loop point are added, as it marks the present end of
    // the commands: 42 bytes in, offset 298.
    writer.mark_loop();
    writer.commands() = concat({writer.commands(), hex(after_loop)});
    // The loop's length in samples. It has to be other than 0, or the loop point is not used at
    // all.
    writer.set_field(0x20, 735);
    return writer.bytes();
  };
  const std::vector<uint8_t> file = looping("67 66 00 01000000 99 62 52 28 00 66");
  const Converted once = convert(file);
  // At 60 Hz the stream's second write is due at sample 735, where the pass ends. No wait follows
  // it, so it is not made here; with loops it becomes the first write of the next pass.
  EXPECT_EQ(once.gym, hex("0128F0 012A10 00 012800"));
  EXPECT_TRUE(once.warns("the loop point at offset 298 is not followed"));
  // The block after the loop point is appended once, so the stream's count
  // of 2 stays; it keeps playing across the jump.
  const Converted twice = convert(file, 2);
  // Each pass lasts one frame and the stream alternates 10 and 11 across the jumps. Had the block
  // been appended again, or the stream restarted, this order would change.
  EXPECT_EQ(twice.gym, hex("0128F0 012A10 00 012800 012A11 00 012800 012A10 00 012800"));
  EXPECT_TRUE(twice.warnings.empty());
  // Bank 0 holds 10 11 12 13 14 AA BB: its byte 7 is past the end, unless
  // the block is appended again.
  const std::vector<uint8_t> banked = looping("67 66 00 02000000 AABB E0 07000000 80 62");
  // Bank 0 holds seven bytes, 0 to 6, in both passes. Appended twice, it would hold AA at byte 7
  // and the second pass would write 012AAA.
  EXPECT_EQ(testing::hex_text(convert(banked, 1).gym), testing::hex_text(hex("0128F0 012A10 00 012A11 00")));
  // A command cut off by the end ends the pass, and the loop still jumps
  // back.
  const Converted cut = convert(looping("67 66 00 01000000 99 62 52 28"), 1);
  EXPECT_EQ(cut.gym, hex("0128F0 012A10 00 012A11 00"));
  // The whole list is compared: both passes meet the cut command, yet it is told once, and a
  // followed loop brings no warning.
  EXPECT_EQ(cut.warnings,
            std::vector<std::string>{"the commands end inside a command at offset 307, which is left out"});
  // A loop point without loop samples is not used.
  VgmWriter no_samples;
  no_samples.commands() = hex("52 28 F0 52 28 00");
  no_samples.set_field(0x1C, 0x100 + 3 - 0x1C);
  no_samples.set_field(0x20, 0);
  const Converted unlooped = convert(no_samples.bytes(), 1);
  EXPECT_EQ(unlooped.gym, hex("0128F0 012800"));
  EXPECT_TRUE(unlooped.warnings.empty());
  // A loop point exactly at the end is not used.
  VgmWriter end_loop;
  end_loop.commands() = hex("52 28 F0");
  end_loop.set_field(0x1C, 0x100 + 3 - 0x1C);
  end_loop.set_field(0x20, 100);
  // With no loops asked for, a usable loop point would bring the "not followed" warning; an empty
  // list shows that this one was discarded.
  EXPECT_TRUE(convert(end_loop.bytes()).warnings.empty());
  // From a source that cannot be read again, --loops is refused.
  MemorySource source(file);
  MemorySink sink;
  ReadOptions options;
  // `reopen` is left unset on purpose: a loop needs the log opened a second time.
  options.loops = 1;
  EXPECT_THROW(write_raw_log(source, sink, options), base::Error);
}

TEST(Vgm, ABlockFirstReadOnALoopPassIsAppendedThen) {
  // The loop point lies inside a skipped block (type 0xC0), at a block of
  // its data: the first pass passes over it, the loop's first pass appends
  // it, the next one does not.
  VgmWriter writer;
  writer.commands() = hex("67 66 C0 0A000000 67 66 00 01000000 99 80 62 66");
  // The loop point is 0x107, just behind the outer block's seven-byte header, so the loop pass
  // reads the ten bytes of its data as commands.
  writer.set_field(0x1C, 0x100 + 7 - 0x1C);
  writer.set_field(0x20, 735);
  EXPECT_EQ(convert(writer.bytes()).gym, hex(""));
  EXPECT_EQ(testing::hex_text(convert(writer.bytes(), 1).gym), testing::hex_text(hex("012A99 00")));
  // In the second loop pass the bank still holds one byte and the position is already 1, so 0x80
  // writes nothing and only the frame remains. A second append would give another 012A99.
  EXPECT_EQ(testing::hex_text(convert(writer.bytes(), 2).gym), testing::hex_text(hex("012A99 00 00")));
}

TEST(Vgm, VgzMembersAndTrailingBytes) {
  const std::vector<uint8_t> file = vgm("52 28 F0 62 52 28 00");
  // Splits the file after the second byte of the first write, so that one command has to be put
  // together from two gzip members.
  const std::vector<uint8_t> half(file.begin(), file.begin() + 0x102);
  const std::vector<uint8_t> rest(file.begin() + 0x102, file.end());
  // The same log as one member, as two, with trailing bytes after the member that resemble the
  // start of another, and gzipped twice. The outcome must not differ.
  for (const std::vector<uint8_t>& vgz :
       {tools::gzipped(file), concat({tools::gzipped(half), tools::gzipped(rest)}),
        concat({tools::gzipped(file), hex("00 1F 8B")}), concat({tools::gzipped(file), hex("1F")}),
        tools::gzipped(tools::gzipped(file))}) {
    // One loop is asked for, but this log has no loop point; the expected bytes are those of a
    // single pass.
    const Converted out = convert(vgz, 1);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.gym, hex("0128F0 00 012800"));
  }
}

TEST(Vgm, Limits) {
  VgmWriter big;
  // 01 00 00 04 is 0x04000001, or 67108865. The file ends right after the size, so the refusal has
  // to rest on the size declared, before room is made or data read.
  big.commands() = hex("67 66 00 01000004");  // 64 MiB and a byte, not there
  big.set_field(0x04, 0);
  EXPECT_EQ(convert(big.bytes()).error, "sample data above 64 MiB in all at offset 256");
  VgmWriter many;
  // `<=` makes 65537 blocks, one more than the limit. They are empty, so the limit on sample data
  // cannot be what stops them.
  for (int i = 0; i <= 65536; ++i) {
    many.data_block(0, {});
  }
  // An empty block takes seven bytes, so the offset named is that of the block past the limit, not
  // of the last one accepted.
  EXPECT_EQ(convert(many.bytes()).error,
            "more than 65536 data blocks at offset " + std::to_string(256 + 65536 * 7));
}

}  // namespace
}  // namespace convrt::logs::vgm

namespace convrt::logs::vgm {
namespace {

/// The test's own encoder: `codes` of `bc` bits each, from the top bit of
/// each byte down.
std::vector<uint8_t> pack_bits(const std::vector<uint32_t>& codes, int bc) {
  std::vector<uint8_t> out;
  // Starting at 8, as if a byte were full, makes the first bit open a new byte and leaves the
  // result empty when there are no codes.
  int used = 8;
  for (const uint32_t code : codes) {
    // Bits above `bc` are dropped, and `bc` must not exceed 32 when there are codes, since the
    // shift would reach the width of `code`. The case with 33 bits therefore passes none.
    for (int bit = bc - 1; bit >= 0; --bit) {
      if (used == 8) {
        out.push_back(0);
        used = 0;
      }
      // The first bit goes to bit 7 and later ones downwards; unused low bits stay 0. Codes 3, 0,
      // 2 of two bits give 11 00 10 00, or C8.
      out.back() |= static_cast<uint8_t>(((code >> bit) & 1) << (7 - used++));
    }
  }
  return out;
}

// Lowest byte first: 0x100 in two bytes is 00 01. Bytes beyond `bytes` are dropped without notice.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

/// A compressed block (type 0x40: bank 0) as hexadecimal commands.
std::string compressed(int type, uint32_t size, int bd, int bc, int sub_type, uint16_t added,
                       const std::vector<uint32_t>& codes) {
  // Type, size, `bd`, `bc`, sub-type and `added` make the ten-byte header, followed by the packed
  // codes. `size` is the unpacked length in bytes and is not checked against `codes`, so a case
  // can ask for more than the codes fill.
  std::vector<uint8_t> data = {static_cast<uint8_t>(type)};
  put_le(data, size, 4);
  data.insert(data.end(),
              {static_cast<uint8_t>(bd), static_cast<uint8_t>(bc), static_cast<uint8_t>(sub_type)});
  put_le(data, added, 2);
  const std::vector<uint8_t> bits = pack_bits(codes, bc);
  data.insert(data.end(), bits.begin(), bits.end());
  // The writer serves only to frame the data as a block command; just its commands are taken,
  // without a file header, so the text can be joined with others.
  VgmWriter block;
  block.data_block(0x40, data);
  return testing::hex_text(block.commands());
}

/// A decompression table block as hexadecimal commands.
std::string table(int type, int sub_type, int bd, int bc, const std::vector<uint32_t>& values) {
  // A six-byte header, the value count last, and then the values. The count is that of `values`,
  // not what `bc` bits could index, which is how a table too short for its codes is made.
  std::vector<uint8_t> data = {static_cast<uint8_t>(type), static_cast<uint8_t>(sub_type),
                               static_cast<uint8_t>(bd), static_cast<uint8_t>(bc)};
  put_le(data, values.size(), 2);
  for (const uint32_t value : values) {
    // Values take whole bytes, rounded up: 8 bits one byte, 16 bits two.
    put_le(data, value, (bd + 7) / 8);
  }
  VgmWriter block;
  block.data_block(0x7F, data);
  return testing::hex_text(block.commands());
}

TEST(Vgm, CompressedBlocks) {
  const std::string four = " 80 80 80 80";  // bank 0's first four bytes to the DAC
  // FF acts as -1 in eight bits: from 0x80 the codes 0, 0, 2, 1 give 81, 82, 92 and 91. The
  // block's sub-type 7 and the later sub-type 1 table must not matter.
  const std::string dpcm = table(1, 0, 8, 2, {0x01, 0xFF, 0x10});
  // A shift left moves a code by `bd` - `bc` bits and then adds A: 15 with 4 to 8 bits and A = 1
  // is F0 + 1 = F1. With three-bit codes 5 and 6 the byte has two bits left, too few for a third
  // value, so the remaining output bytes are 0.
  expect_cases({
      {"n-bit copy adds A", compressed(0, 3, 8, 4, 0, 0x10, {1, 2, 15}) + four, "012A11 012A12 012A1F"},
      {"shift left", compressed(0, 2, 8, 4, 1, 1, {1, 15}) + four, "012A11 012AF1"},
      {"table, A not added",
       table(0, 2, 8, 2, {0xA0, 0xB0, 0xC0, 0xD0}) + compressed(0, 3, 8, 2, 2, 5, {3, 0, 2}) + four,
       "012AD0 012AA0 012AC0"},
      {"a newer table replaces the older",
       table(0, 2, 8, 2, {1, 2, 3, 4}) + table(0, 2, 8, 2, {5, 6, 7, 8}) +
           compressed(0, 2, 8, 2, 2, 0, {0, 3}) + four,
       "012A05 012A08"},
      {"DPCM from A, always the sub-type 0 table",
       dpcm + table(1, 1, 8, 2, {9, 9, 9}) + compressed(1, 4, 8, 2, 7, 0x80, {0, 0, 2, 1}) + four,
       "012A81 012A82 012A92 012A91"},
      {"values of two bytes, little-endian, the last cut",
       compressed(0, 3, 16, 8, 0, 0x100, {0x34, 0x56}) + four, "012A34 012A01 012A56"},
      {"bits running out leave the rest 0", compressed(0, 3, 8, 8, 0, 0, {0x42}) + four,
       "012A42 012A00 012A00"},
      {"fewer than bc bits left end the values", compressed(0, 4, 8, 3, 0, 0, {5, 6}) + four,
       "012A05 012A06 012A00 012A00"},
      {"appended after uncompressed blocks",
       "67 66 00 01000000 EE " + compressed(0, 1, 8, 8, 0, 0, {0x42}) + four, "012AEE 012A42"},
  });
  struct Refusal {
    std::string commands;
    const char* message;
  };
  // The cut table needs six bytes of header and two of values, eight in all, but declares seven.
  // The two-value table has two-bit codes, so the code 2 points just past its end.
  const Refusal refusals[] = {
      {"67 66 40 09000000 000000000000000000", "unknown compression (shorter than its 10-byte header)"},
      {compressed(2, 1, 8, 8, 0, 0, {1}), "unknown compression (type 2)"},
      {compressed(0, 1, 8, 8, 3, 0, {1}), "unknown compression (n-bit sub-type 3)"},
      {compressed(0, 1, 0, 8, 0, 0, {1}), "unknown compression (0 bits a value from 8)"},
      {compressed(0, 1, 8, 33, 0, 0, {}), "unknown compression (8 bits a value from 33)"},
      {compressed(0, 1, 4, 8, 1, 0, {1}), "unknown compression (a shift left from 8 bits to 4)"},
      {compressed(0, 1, 8, 8, 2, 0, {}), "needing an n-bit decompression table the log has not given"},
      {table(0, 2, 8, 8, {1}) + compressed(1, 1, 8, 8, 0, 0, {}), "needing a DPCM decompression table"},
      {table(1, 0, 8, 2, {1, 2}) + compressed(1, 2, 8, 2, 0, 0, {1, 2}), "indexing value 2 of a 2-value"},
      {"67 66 7F 07000000 00 02 08 08 0200 AA", "a decompression table of 2 values in 7 bytes"},
  };
  // Cut off inside its header by the file's end, when the header gives no
  // end: dropped as any command cut off, not refused; the loop pass still
  // finds the block before it.
  for (const std::string& cut :
       {compressed(0, 1, 8, 8, 0, 0, {1}).substr(0, 30), std::string("67 66 7F 14000000 00")}) {
    VgmWriter writer;
    writer.commands() = hex("67 66 00 02000000 AABB 80 " + cut);
    writer.set_field(0x04, 0);
    // The loop point is offset 265, the 80 just before the cut block. The first pass writes AA and
    // the loop pass BB, so bank and position both outlive the cut.
    writer.set_field(0x1C, 0x100 + 9 - 0x1C);
    writer.set_field(0x20, 735);
    const Converted out = convert(writer.bytes(), 1);
    EXPECT_EQ(out.error, "") << cut;
    EXPECT_EQ(out.gym, hex("012AAA 012ABB")) << cut;
    EXPECT_TRUE(out.warns("the commands end inside a command at offset 266")) << cut;
  }
  for (const Refusal& r : refusals) {
    const Converted out = convert(vgm(r.commands));
    EXPECT_NE(out.error.find(r.message), std::string::npos) << r.message << ": " << out.error;
    // Only the first digit of the offset is checked: the block refused starts at 256, or a little
    // later when a table precedes it, as in the case at 256 + 14 = 270.
    EXPECT_NE(out.error.find(" at offset 2"), std::string::npos) << out.error;
  }
}

}  // namespace
}  // namespace convrt::logs::vgm
