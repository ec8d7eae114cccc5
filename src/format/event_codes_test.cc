/*
 * Pins the byte values of the event codes and operands, then checks that `decode_code` undoes the
 * three functions that build codes, for each channel that is written. Changing a code base, a
 * rounding or the order of `EventKind` alters the stream format and shows up here.
 */
#include "format/event_codes.h"

#include <gtest/gtest.h>

namespace convrt::format {
namespace {

TEST(EventFormat, OperandRounding) {
  struct Case {
    EventKind kind;
    int value;
    int expected;
  };
  // Halves go to the even neighbour: attack 3 and 5 give 1.5 and 2.5, both 2, and decay2 6 gives
  // 36 / 8 = 4.5, so 4. A period keeps its low byte, 725 = 0x2D5 giving 0xD5.
  const Case cases[] = {
      {EventKind::kAttack, 1, 0},     {EventKind::kAttack, 3, 2},     {EventKind::kAttack, 5, 2},
      {EventKind::kAttack, 31, 16},   {EventKind::kDecay1, 31, 240},  {EventKind::kDecay1, 1, 0},
      {EventKind::kDecay2, 6, 4},     {EventKind::kDecay2, 18, 40},   {EventKind::kDecay2, 44, 242},
      {EventKind::kSustain, 122, 30}, {EventKind::kSustain, 114, 28}, {EventKind::kSustain, 127, 32},
      {EventKind::kSustain, 7, 2},    {EventKind::kRelease, 31, 248}, {EventKind::kPeriod, 725, 0xD5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operand(c.kind, c.value), c.expected)
        << kEventNames[static_cast<int>(c.kind)] << " " << c.value;
  }
  // The high period bits are in the code: 725 >> 8 is 2, so channel 2 gets 124 + 8 + 2 = 134.
  EXPECT_EQ(period_code(2, 725), 134);
  EXPECT_EQ(period_code(5, 1016), 147);
  EXPECT_EQ(key_code(3, 1), 69);
}

TEST(EventFormat, EveryCodeByteReadsBack) {
  for (int c = 1; c <= kConvertedChannels; ++c) {
    // Kinds 1 to 6 are level to release, the ones whose code carries no value bits.
    for (int kind = 1; kind <= 6; ++kind) {
      const auto code = decode_code(value_code(static_cast<EventKind>(kind), c));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->channel, c);
      EXPECT_EQ(static_cast<int>(code->kind), kind);
    }
    for (int high = 0; high < 4; ++high) {
      const auto code = decode_code(period_code(c, high << 8));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->channel, c);
      EXPECT_EQ(code->key_or_period_high, high);
    }
    for (int key = 0; key < 2; ++key) {
      const auto code = decode_code(key_code(c, key));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->kind, EventKind::kKey);
      EXPECT_EQ(code->key_or_period_high, key);
    }
  }
  // The neighbours of the three code ranges 0 to 29, 64 to 73 and 128 to 147, with the frame
  // markers' ends 32 and 62 and the idle marker 63 among them.
  for (const int never : {30, 31, 32, 62, 63, 74, 127, 148, 255}) {
    EXPECT_FALSE(decode_code(static_cast<uint8_t>(never)).has_value()) << never;
  }
}

}  // namespace
}  // namespace convrt::format
