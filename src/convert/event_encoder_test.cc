/*
 * Checks event bytes against fixed values, first through the format functions alone, then as whole
 * frames through EventEncoder::encode. The fixture keeps one state across calls, so a test can set
 * fields, encode, and encode again to see what the first call left as already written. Expected
 * records start with 32 plus the idle frames counted before them.
 */
#include "convert/event_encoder.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/byte_writer.h"
#include "format/event_codes.h"
#include "support/memory_stream.h"

namespace convrt::convert {
namespace {

/// Runs encode on a state and returns the bytes it wrote.
class EncoderTest : public ::testing::Test {
 protected:
  // Clearing the sink first makes the result this call's bytes alone, and the flush brings out
  // what the writer may still buffer.
  std::vector<uint8_t> encode() {
    sink_.bytes.clear();
    EventEncoder::encode(state, *writer_);
    writer_->flush();
    return sink_.bytes;
  }

  ConverterState state;

 private:
  MemorySink sink_;
  std::unique_ptr<base::ByteWriter> writer_ = std::make_unique<base::ByteWriter>(sink_);
};

TEST(EventFormat, OperandRounding) {
  struct Case {
    format::EventKind kind;
    int value;
    int expected;
  };
  const Case cases[] = {
      {format::EventKind::kAttack, 1, 0},      {format::EventKind::kAttack, 3, 2},
      {format::EventKind::kAttack, 5, 2},      {format::EventKind::kAttack, 31, 16},
      {format::EventKind::kDecay1, 31, 240},   {format::EventKind::kDecay1, 1, 0},
      {format::EventKind::kDecay2, 6, 4},      {format::EventKind::kDecay2, 18, 40},
      {format::EventKind::kDecay2, 44, 242},   {format::EventKind::kSustain, 122, 30},
      {format::EventKind::kSustain, 114, 28},  {format::EventKind::kSustain, 127, 32},
      {format::EventKind::kSustain, 7, 2},     {format::EventKind::kRelease, 31, 248},
      {format::EventKind::kPeriod, 725, 0xD5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operand(c.kind, c.value), c.expected)
        << format::kEventNames[static_cast<int>(c.kind)] << " " << c.value;
  }
  // 725 is 2 * 256 + 213 and 1016 is 3 * 256 + 248: the code byte carries the channel and that 2
  // or 3.
  EXPECT_EQ(format::period_code(2, 725), 134);
  EXPECT_EQ(format::period_code(5, 1016), 147);
  EXPECT_EQ(format::key_code(3, 1), 69);
}

TEST(EventFormat, EveryCodeByteReadsBack) {
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    for (int kind = 1; kind <= 6; ++kind) {
      const auto code = format::decode_code(format::value_code(static_cast<format::EventKind>(kind), c));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->channel, c);
      EXPECT_EQ(static_cast<int>(code->kind), kind);
    }
    for (int high = 0; high < 4; ++high) {
      const auto code = format::decode_code(format::period_code(c, high << 8));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->channel, c);
      EXPECT_EQ(code->key_or_period_high, high);
    }
    for (int key = 0; key < 2; ++key) {
      const auto code = format::decode_code(format::key_code(c, key));
      ASSERT_TRUE(code.has_value());
      EXPECT_EQ(code->kind, format::EventKind::kKey);
      EXPECT_EQ(code->key_or_period_high, key);
    }
  }
  // Bytes at the edges of the valid ranges: 148, for one, follows 147, the code of channel 5 with
  // high part 3.
  for (const int never : {30, 31, 32, 62, 63, 74, 127, 148, 255}) {
    EXPECT_FALSE(format::decode_code(static_cast<uint8_t>(never)).has_value()) << never;
  }
}

TEST_F(EncoderTest, UnchangedFramesCountToAnIdleMarker) {
  // Current and previous values start out equal, so these frames only count; the last of the run
  // is left for the marker check below.
  for (int i = 1; i < format::kIdleRun; ++i) {
    EXPECT_TRUE(encode().empty());
    EXPECT_EQ(state.idle_frames, i);
  }
  EXPECT_EQ(encode(), std::vector<uint8_t>{format::kIdleMarker});
  EXPECT_EQ(state.idle_frames, 0);
}

TEST_F(EncoderTest, ChangedFrameWritesMarkerAndEventsInTableOrder) {
  state.idle_frames = 7;
  state.current[2] = {725, 3, 5, 2, 18, 122, 9};
  state.key[2] = 1;
  // Marker 39 carries the seven idle frames; 134 and 213 are period 725, then come level 3, attack
  // 5 as operand 2, and so on to the lone key byte 67.
  EXPECT_EQ(encode(),
            (std::vector<uint8_t>{32 + 7, 134, 213, 1, 3, 6, 2, 11, 1, 16, 40, 21, 30, 26, 72, 67}));
  EXPECT_EQ(state.previous[2], state.current[2]);
  EXPECT_EQ(state.key_previous[2], 1);
  EXPECT_EQ(state.idle_frames, 0);
  EXPECT_TRUE(encode().empty());
}

TEST_F(EncoderTest, Decay2AboveTheLimitMakesEveryFrameChanged) {
  state.current[1].decay2 = 50;
  EXPECT_EQ(encode(), (std::vector<uint8_t>{32, 15, 242}));
  EXPECT_EQ(state.previous[1].decay2, format::kDecay2Limit);
  // The first call lowered the current value to 44 as well, so without this line the second frame
  // would count as unchanged.
  state.current[1].decay2 = 50;  // extraction recomputes it every frame
  EXPECT_EQ(encode(), std::vector<uint8_t>{32});
}

TEST_F(EncoderTest, RetriggerOfAChannelAlreadyOn) {
  state.key[3] = 1;
  EXPECT_EQ(encode(), (std::vector<uint8_t>{32, 69}));
  // With the previous key back at 0 the held key differs again, which yields a second key-on
  // event.
  state.key_previous[3] = 0;  // what the decoder does at every key-on
  EXPECT_EQ(encode(), (std::vector<uint8_t>{32, 69}));
}

TEST_F(EncoderTest, KeyOfChannelSixIsNeverWritten) {
  // The channel loop of encode ends at kConvertedChannels, so this key is not compared.
  state.key[6] = 1;
  EXPECT_TRUE(encode().empty());
}

}  // namespace
}  // namespace convrt::convert
