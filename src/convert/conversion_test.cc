#include "convert/conversion.h"

#include <gtest/gtest.h>

#include "format/event_stream_reader.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/moved_writes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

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
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
      EXPECT_EQ(testing::convert_log_pushed(run.log, {piece}), run.expected)
          << run.name << ", pushed by " << piece;
    }
  }
}

// The conversion decodes each piece where it lies: whatever the pieces, and
// wherever one ends (inside a command, inside a run of sample writes, right
// after a header), it writes what the whole log read at once gives.
TEST(ConversionSink, SameBytesHoweverTheLogIsSplit) {
  const size_t block = base::kBlockSize;
  std::vector<uint8_t> samples;
  for (size_t i = 0; i + 3 <= 3 * block; i += 3) {
    samples.insert(samples.end(),
                   {1, static_cast<uint8_t>(i % 6 == 0 ? 0x27 : 0x2A), static_cast<uint8_t>(i)});
  }
  const std::vector<uint8_t> music = testing::random_log(7, 4000);
  const std::vector<std::vector<uint8_t>> logs = {
      music,
      concat({header(0x55), music}),
      concat({hex("01 28 F0"), samples, hex("00 01 28 00")}),
      concat({header(0), samples}),
      repeat(0, block),
      concat({repeat(0, block - 1), hex("01 28")}),
      concat({repeat(0, block - 2), hex("01 28 F0 00")}),
      concat({repeat(0, block - 1), hex("01 28 F0 00")}),
      concat({repeat(0, block - 2), hex("03")}),
      concat({repeat(0, block), hex("01")}),
      concat({hex("47"), repeat(0, block - 1)}),
  };
  for (size_t i = 0; i < logs.size(); ++i) {
    const std::vector<uint8_t> expected = convert_log(logs[i]);
    // Pieces too short to walk, pieces that cut a command anywhere, pieces
    // that hold the header and more, pieces larger than a block, mixed.
    const std::vector<std::vector<size_t>> splits = {
        {1}, {2}, {3}, {7}, {block - 1}, {block}, {3 * block}, {1, 2, 5, block + 3, 3, 4}};
    for (const std::vector<size_t>& pieces : splits) {
      EXPECT_EQ(testing::convert_log_pushed(logs[i], pieces), expected)
          << "log " << i << ", pushed by " << ::testing::PrintToString(pieces);
    }
    // With a choice of channels, the stream of the log with its writes moved.
    for (const format::ChannelChoice& channels :
         {format::ChannelChoice({6, 5, 4, 3, 2}), format::ChannelChoice({1, 2, 3, 4, 6})}) {
      const std::vector<uint8_t> moved =
          testing::reference_convert(testing::moved_writes(logs[i], channels.list()));
      for (const std::vector<size_t>& pieces :
           {std::vector<size_t>{1}, {block - 1}, {1, 2, 5, block + 3, 3, 4}}) {
        EXPECT_EQ(testing::convert_log_pushed(logs[i], pieces, channels), moved)
            << "log " << i << ", channels " << channels.text() << ", pushed by "
            << ::testing::PrintToString(pieces);
      }
    }
  }
}

/// Hands over its pieces one a read, and notes at each read how much of the
/// output has reached the sink: what a reader of a live log has seen.
class LivePieces : public base::ByteSource {
 public:
  LivePieces(std::vector<std::vector<uint8_t>> pieces, const MemorySink& output)
      : pieces_(std::move(pieces)), output_(output) {}
  size_t read(uint8_t* data, size_t capacity) override {
    seen.push_back(output_.bytes);
    if (next_ == pieces_.size()) {
      return 0;
    }
    const std::vector<uint8_t>& piece = pieces_[next_++];
    EXPECT_LE(piece.size(), capacity);
    std::copy(piece.begin(), piece.end(), data);
    return piece.size();
  }
  std::vector<std::vector<uint8_t>> seen;  ///< The output at each read.

 private:
  std::vector<std::vector<uint8_t>> pieces_;
  size_t next_ = 0;
  const MemorySink& output_;
};

// Each piece ends with a frame end: before the next read, the output holds
// that frame's record, even where the frame end is the piece's last byte,
// whatever the commands before it and wherever a command was cut.
TEST(ConversionSink, LiveLogShowsEachFrameBeforeTheNextRead) {
  const std::vector<std::vector<uint8_t>> pieces = {
      hex("01 28 F0 00"),          hex("01 28 00 00"), hex("00"),
      hex("01 A4 22 01 A0 69 00"), hex("01 28"),       hex("F1 00"),
      concat({repeat(0, 40)}),     hex("03 9F"),       hex("00"),
  };
  MemorySink sink;
  LivePieces source(pieces, sink);
  ConversionSink conversion(sink);
  conversion.convert_all(source);
  ASSERT_EQ(source.seen.size(), pieces.size() + 1);
  EXPECT_EQ(source.seen[0], hex("00 00 00 00 00")) << "the preamble comes before the first read";
  std::vector<uint8_t> log;
  for (size_t i = 0; i < pieces.size(); ++i) {
    log.insert(log.end(), pieces[i].begin(), pieces[i].end());
    // The implicit frame end after the last frame end changes nothing, so
    // the whole conversion of the log so far is what must have been seen,
    // except for a piece that ends inside a command.
    if (log.back() == 0) {
      EXPECT_EQ(source.seen[i + 1], testing::reference_convert(log)) << "after piece " << i;
    }
  }
  EXPECT_EQ(sink.bytes, testing::reference_convert(log));
}

/// Counts the frames of a stream as the inspector reads it.
struct FrameCount : format::StreamItemSink {
  void item(const format::StreamItem& item) override { frames += item.frames(); }
  uint64_t frames = 0;
};

// The conversion counts the frames it writes as a reader of its output
// counts them: records, the unchanged frames before each, 31 an idle marker,
// and none of the unchanged frames after the last of them.
TEST(ConversionSink, CountsTheFramesItsOutputRepresents) {
  std::vector<std::vector<uint8_t>> logs = {
      {},          repeat(0, 30), repeat(0, 31), repeat(0, 61), concat({repeat(0, 62), hex("01 28 F0")}),
      hex("01 A0")};
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    logs.push_back(testing::random_log(seed, 2000 * seed));
  }
  for (const std::vector<uint8_t>& log : logs) {
    MemorySink sink;
    ConversionSink conversion(sink);
    conversion.write(log.data(), log.size());
    conversion.finish();
    FrameCount count;
    format::EventStreamParser parser(count);
    parser.write(sink.bytes.data(), sink.bytes.size());
    ASSERT_TRUE(parser.finish());
    EXPECT_EQ(conversion.frames(), count.frames) << ::testing::PrintToString(log.size());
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
