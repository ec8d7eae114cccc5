#include <gtest/gtest.h>

#include "support/convert_log.h"
#include "support/fixtures.h"

namespace convrt::convert {
namespace {

using testing::convert_log;

using testing::concat;
using testing::empty_log_output;
using testing::hex;
using testing::repeat;

struct WholeRun {
  const char* name;
  std::vector<uint8_t> log;
  std::vector<uint8_t> expected;
};

std::vector<uint8_t> header(uint8_t fill) {
  std::vector<uint8_t> bytes = repeat(fill, 256);
  bytes[0] = 'G';
  return bytes;
}

const std::vector<uint8_t> kCompleteRunLog = testing::complete_run_log();
const std::vector<uint8_t> kCompleteRunOutput = testing::complete_run_output();

// The empty-log record with channel 1's key-on event after its release.
std::vector<uint8_t> with_channel1_key_on() {
  std::vector<uint8_t> bytes = empty_log_output();
  bytes.insert(bytes.begin() + 12, 0x41);
  return bytes;
}

TEST(Conversion, WholeRunsByteForByte) {
  const WholeRun runs[] = {
      {"complete run", kCompleteRunLog, kCompleteRunOutput},
      {"empty log runs one frame", {}, empty_log_output()},
      {"header of exactly 256 bytes", header(0xFF), empty_log_output()},
      {"short header read as zeros", hex("47 01 28 F0"), empty_log_output()},
      {"header bytes are never commands", concat({header(1), hex("0128F0")}), with_channel1_key_on()},
      {"31 frame ends give one idle marker", repeat(0, 31), concat({empty_log_output(), hex("3F")})},
      {"30 frame ends leave 30 idle frames unwritten", repeat(0, 30), empty_log_output()},
      {"key-on with no frame end", hex("01 28 F0"), with_channel1_key_on()},
      {"cut inside a command: no implicit frame", hex("01 A0"), hex("0000000000")},
      {"cut after the register: value read as 0", hex("00 01"), empty_log_output()},
      // The 0 after command 3 is its operand: 31 frames in all, not 32.
      {"command 3 swallows a following 0", concat({hex("03 00"), repeat(0, 30)}), empty_log_output()},
      // Port 1's 0x28 decodes port 0's key value again: a re-trigger.
      {"key write through port 1", hex("0128F0 00 022800 00"),
       concat({with_channel1_key_on(), hex("20 41")})},
      {"bytes 4 to 255 skipped one at a time", hex("04 05 FF 80 01 28 F0"), with_channel1_key_on()},
      {"key-on then key-off in one frame writes nothing", hex("00 0128F0 012800 00"), empty_log_output()},
  };
  for (const WholeRun& run : runs) {
    EXPECT_EQ(convert_log(run.log), run.expected) << run.name;
  }
}

TEST(Conversion, IdleMarkerArithmetic) {
  // After the first record: 30 unchanged frames then a change give 62; 31
  // give 63; 62 give 63 63.
  const auto key_on_after = [](size_t unchanged) {
    return concat({hex("00"), repeat(0, unchanged), hex("0128F0 00")});
  };
  const auto tail = [](const std::vector<uint8_t>& out) {
    return std::vector<uint8_t>(out.begin() + 36, out.end());
  };
  EXPECT_EQ(tail(convert_log(key_on_after(30))), hex("3E 41"));
  EXPECT_EQ(tail(convert_log(key_on_after(31))), hex("3F 20 41"));
  EXPECT_EQ(tail(convert_log(key_on_after(62))), hex("3F 3F 20 41"));
}

}  // namespace
}  // namespace convrt::convert
