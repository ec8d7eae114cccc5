// The replay in memory: streams played back as VGM logs, which the product's
// VGM reader and converter turn back into the same streams.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "bench_log.h"
#include "convert/conversion.h"
#include "log_writer.h"
#include "logs/raw_log.h"
#include "replay/replay.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

namespace convrt::replay {
namespace {

using Bytes = std::vector<uint8_t>;

/// The replay of `stream` and what the converter makes of it again.
struct RoundTrip {
  Bytes vgm;
  // The stream converted again from vgm, to be compared with the one that was replayed.
  Bytes back;
  ReplayResult result;
};

// The stream goes through the replay into a VGM log, and that log through the VGM reader, as raw
// GYM commands, into the converter. Only the middle form is kept besides the result, so a failure
// can be looked at from both sides.
RoundTrip round_trip(const Bytes& stream) {
  RoundTrip out;
  MemorySource source(stream);
  MemorySink vgm;
  out.result = replay_stream(source, vgm, {});
  out.vgm = vgm.bytes;
  MemorySource log(out.vgm);
  MemorySink back;
  convert::ConversionSink conversion(back);
  logs::write_raw_log(log, conversion);
  // The conversion has to be finished before its bytes are taken.
  conversion.finish();
  out.back = back.bytes;
  return out;
}

/// Where two byte strings first differ, for the failure message.
std::string first_difference(const Bytes& a, const Bytes& b) {
  // When one string is the beginning of the other, this stops at the shorter length.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) {
    ++i;
  }
  return "first difference at offset " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
         std::to_string(b.size());
}

// Equal bytes are not enough: a stream that a log can give must also be replayed without a
// warning.
void expect_exact(const Bytes& stream, const std::string& what) {
  const RoundTrip trip = round_trip(stream);
  EXPECT_EQ(trip.result.warning, "") << what;
  EXPECT_TRUE(trip.back == stream) << what << ": " << first_difference(stream, trip.back);
}

// Code bytes written out as the format gives them, apart from the product's tables.
enum Kind { kLevel = 0, kAttack = 5, kDecay1 = 10, kDecay2 = 15, kSustain = 20, kRelease = 25 };

/// An event stream built by hand.
class Stream {
 public:
  // Every stream begins with five zero bytes, so offsets of events count from 5.
  Stream() : bytes_(5, 0) {}
  /// A frame record after `unchanged` unchanged frames.
  Stream& frame(int unchanged = 0) {
    // The argument may be 0 to 30, giving codes 32 to 62; 31 would give 63, which is the idle
    // marker.
    bytes_.push_back(static_cast<uint8_t>(32 + unchanged));
    return *this;
  }
  Stream& idle(int markers = 1) {
    // One marker stands for 31 unchanged frames.
    bytes_.insert(bytes_.end(), markers, 63);
    return *this;
  }
  Stream& value(int c, Kind kind, int operand) {
    // Each kind has five codes in a row, one for each channel: the attack of channel 3 is 5 + 3 -
    // 1 = 7. The operand is written as given, so a caller can also build events that no log gives.
    bytes_.push_back(static_cast<uint8_t>(kind + c - 1));
    bytes_.push_back(static_cast<uint8_t>(operand));
    return *this;
  }
  Stream& period(int c, int p) {
    // The two high bits of the period go into the code, the low eight into the operand. Period 725
    // on channel 1 becomes 130, 213; channel 5 uses codes 144 to 147. The period must stay below
    // 1024.
    bytes_.push_back(static_cast<uint8_t>(124 + 4 * c + (p >> 8)));
    bytes_.push_back(static_cast<uint8_t>(p & 0xFF));
    return *this;
  }
  Stream& key(int c, bool on) {
    // Channel 1 has 64 for off and 65 for on, channel 5 has 72 and 73.
    bytes_.push_back(static_cast<uint8_t>(62 + 2 * c + (on ? 1 : 0)));
    return *this;
  }
  /// A first frame every log could give: each channel's sustain 127 and
  /// release 1, the rest 0.
  Stream& first() {
    frame();
    for (int c = 1; c <= 5; ++c) {
      value(c, kSustain, 32).value(c, kRelease, 8);
    }
    return *this;
  }
  [[nodiscard]] const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// Frames and the first frame.

TEST(Replay, TheFramesOfTheStreamComeBackWithTheirIdleRuns) {
  // The lengths lie around the multiples of 31, where the count of markers changes: 62 is two
  // markers and record 32, while 61 is one marker and record 62.
  for (const int run : {0, 1, 29, 30, 31, 32, 61, 62, 63, 100}) {
    Stream s;
    s.first();
    for (int i = 0; i < run / 31; ++i) {
      s.idle();
    }
    s.frame(run % 31).value(1, kLevel, 9).frame().value(1, kLevel, 10);
    expect_exact(s.bytes(), "idle run " + std::to_string(run));
  }
}

TEST(Replay, TheLastFrameEndsTheReplayAtItsSample) {
  Stream s;
  s.first().frame(3).value(2, kLevel, 31);
  const RoundTrip trip = round_trip(s.bytes());
  // The first frame, three unchanged ones and the last make five. The last begins after four waits
  // of 735 samples, and no wait follows it.
  EXPECT_EQ(trip.result.frames, 5U);
  EXPECT_EQ(trip.result.samples, 4U * 735);
  EXPECT_TRUE(trip.back == s.bytes()) << first_difference(s.bytes(), trip.back);
}

TEST(Replay, TheFirstFrameMayHoldAnyValueAndOperandZeroStandsForOne) {
  // attack 1, decay1 1, decay2 1 or 2 all have operand 0; level 0 and
  // attack 0 need no event at all.
  Stream s;
  s.frame();
  for (int c = 1; c <= 5; ++c) {
    // The sustain and release operands differ from channel to channel, so values that land on the
    // wrong channel show up.
    s.value(c, kAttack, 0).value(c, kDecay1, 0).value(c, kDecay2, 0).value(c, kSustain, 2 + c);
    s.value(c, kRelease, 8 * c);
  }
  // An event means that a value changed, so each repeated decay2 operand of 0 needs another value
  // with that operand, such as 2 after 1.
  s.frame(2)
      .value(1, kAttack, 0)
      .value(1, kDecay2, 0)
      .frame()
      .value(1, kDecay2, 0)
      .frame()
      .value(1, kDecay2, 0);
  expect_exact(s.bytes(), "operands 0");
}

TEST(Replay, EveryOperandOfEveryKindComesBack) {
  // Operands that repeat the last one force another value with that operand.
  struct Case {
    Kind kind;
    std::vector<int> operands;
  };
  const std::vector<Case> cases = {
      {kLevel, {1, 31, 0, 17, 16}},
      {kAttack, {2, 2, 2, 16, 0, 0, 8, 15}},
      {kDecay1, {0,  0,  1,  2,   4,   6,   9,   12,  16,  20,  25,  30,  36,  42,  49,  56, 64,
                 72, 81, 90, 100, 110, 121, 132, 144, 156, 169, 182, 196, 210, 225, 240, 0}},
      {kDecay2, {0,   0,   0,   1,   2,   3,   4,   6,   8,   10,  12,  15,  18,  21,  24,  28,
                 32,  36,  40,  45,  50,  55,  60,  66,  72,  78,  84,  91,  98,  105, 112, 120,
                 128, 136, 144, 153, 162, 171, 180, 190, 200, 210, 220, 231, 242, 0}},
      {kSustain, {31, 31, 31, 2, 2, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 30, 30, 4, 6, 32}},
      {kRelease, {16, 24, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208, 224, 240, 248, 8}},
  };
  for (const Case& one : cases) {
    for (int c = 1; c <= 5; ++c) {
      // A fresh stream for each kind and channel keeps a failure to the one named in the message.
      Stream s;
      s.first();
      for (const int operand : one.operands) {
        s.frame().value(c, one.kind, operand);
      }
      expect_exact(s.bytes(), "kind " + std::to_string(one.kind) + " channel " + std::to_string(c));
    }
  }
}

TEST(Replay, OddSustainsAndEvenReleasesTogetherWithTheChannelsOtherValues) {
  // Several operators, averaged, and the values that did not change kept exactly.
  Stream s;
  s.first();
  // These four are set once, and apart from the level they must hold through the whole loop below.
  // A decay that drifted while other registers were rewritten would appear as an extra event.
  s.frame().value(3, kLevel, 23).value(3, kAttack, 9).value(3, kDecay1, 49).value(3, kDecay2, 105);
  for (int operand = 3; operand <= 31; operand += 2) {
    // Operand 3 goes with release 16, operand 31 with release 240.
    s.frame().value(3, kSustain, operand).value(3, kRelease, 8 * (operand - 1));
    // Only the level changes in this frame, so the sustain and release just set have to survive it
    // exactly.
    s.frame().value(3, kLevel, operand);
  }
  s.frame(5).value(3, kSustain, 32).value(3, kRelease, 8);
  // The same operand three times in a row again asks for different values that share it.
  s.frame().value(3, kSustain, 31).frame().value(3, kSustain, 31).frame().value(3, kSustain, 31);
  expect_exact(s.bytes(), "odd sustains");
}

// decay2 above 44.

TEST(Replay, BareMarkersRaiseADecay2Of44) {
  Stream s;
  // Operand 242 is a decay2 of 44. It is what permits the frame records without events that
  // follow; without such a channel they draw a warning, as a later test shows.
  s.first().frame().value(2, kDecay2, 242).frame().frame().frame(4).frame().idle().frame();
  s.frame().value(1, kLevel, 3).frame().frame(30).idle(2).frame(1);
  expect_exact(s.bytes(), "bare markers");
}

TEST(Replay, AStreamMayEndWithARawDecay2Above44) {
  Stream s;
  // The stream stops on a frame record without events, so nothing comes after it to settle the
  // decay2.
  s.first().frame().value(5, kDecay2, 242).frame().frame();
  const RoundTrip trip = round_trip(s.bytes());
  EXPECT_EQ(trip.result.warning, "");
  EXPECT_TRUE(trip.back == s.bytes()) << first_difference(s.bytes(), trip.back);
}

TEST(Replay, ADecay2LeavesTheLimitAgain) {
  Stream s;
  // At 200 the channel is below the limit, so no bare record may follow until 242 is back. The
  // value on the next line belongs to the last record here, the one with three unchanged frames.
  s.first().frame().value(4, kDecay2, 242).frame().frame().value(4, kDecay2, 200).frame(3);
  s.value(4, kDecay2, 242).frame(2).frame().value(4, kLevel, 1).frame();
  const RoundTrip trip = round_trip(s.bytes());
  // The bare markers find channel 4 at 44 again.
  EXPECT_EQ(trip.result.warning, "");
  EXPECT_TRUE(trip.back == s.bytes()) << first_difference(s.bytes(), trip.back);
}

// Periods and keys.

/// The period of a pair of frequency registers as the format describes it,
/// worked in real numbers here (with the halvings it took), apart from the
/// product's integer form.
std::pair<int, int> described_period(int fnum, int block) {
  // Block 0 multiplies by 0, so it gives period 0 for every frequency number; blocks 1 to 3 share
  // a multiplier.
  static constexpr int kMultipliers[8] = {0, 4, 4, 4, 8, 16, 32, 64};
  // In the default rounding mode halves go to the even number: frequency number 4 in block 1 gives
  // 0.5, which becomes 0 and so period 0.
  const double f = std::nearbyint(fnum * kMultipliers[block] / 32.0);
  if (f == 0) {
    return {0, 0};
  }
  double p = std::nearbyint(111875.0 / f - 1);
  int halvings = 0;
  // Frequency number 100 in block 6 gives f = 100 and a period of 1118, too large for ten bits;
  // one halving makes it 559.
  for (; p > 1023; ++halvings) {
    p = std::nearbyint(p / 2);
  }
  return {static_cast<int>(p), halvings};
}

TEST(Replay, The568PeriodsAndThe35ThatOnlyHalvingGives) {
  std::set<int> unhalved;
  std::set<int> halved;
  for (int block = 0; block < 8; ++block) {
    for (int fnum = 0; fnum < 2048; ++fnum) {
      const auto [p, halvings] = described_period(fnum, block);
      // Period 0 is left out: it is the rest between the notes below, not one of the periods
      // counted.
      if (p != 0) {
        (halvings == 0 ? unhalved : halved).insert(p);
      }
    }
  }
  std::set<int> all = unhalved;
  all.insert(halved.begin(), halved.end());
  std::vector<int> only_halved;
  for (const int p : halved) {
    // Such a period falls into a gap of the direct formula: f = 215 gives 519 and f = 216 gives
    // 517, so 518 is reached only by halving a larger one.
    if (unhalved.count(p) == 0) {
      only_halved.push_back(p);
    }
  }
  EXPECT_EQ(all.size(), 568U);
  EXPECT_EQ(only_halved.size(), 35U);
  EXPECT_EQ(*all.begin(), 26);
  EXPECT_EQ(*all.rbegin(), 1016);
  for (const int p : {518, 583, 799, 999}) {
    EXPECT_NE(std::find(only_halved.begin(), only_halved.end(), p), only_halved.end()) << p;
  }

  // Every one comes back, as a note that starts and stops; the halving-only
  // ones each between two others.
  Stream s;
  s.first();
  int c = 1;
  for (const int p : all) {
    // Going back to 0 after each note makes the channel's next period a large step, never one
    // within 4 that would be held.
    s.frame().period(c, p).key(c, true).frame(1).key(c, false).frame().period(c, 0);
    c = c % 5 + 1;
  }
  expect_exact(s.bytes(), "every period");
  Stream h;
  h.first();
  for (const int p : only_halved) {
    // The neighbour is the far end of the range, 26 after a period above 600 and 1016 after a
    // lower one, so both steps are well over 4.
    h.frame().period(2, p).key(2, true).frame().period(2, p > 600 ? *all.begin() : *all.rbegin());
  }
  expect_exact(h.bytes(), "halving-only periods");
}

TEST(Replay, PeriodsFiveApartAndHeldPeriodsComeBack) {
  Stream s;
  // Five is the smallest step that makes an event of its own; a step within 4 is held and cannot
  // stand in a stream.
  s.first().frame().period(1, 725).key(1, true).frame(3).period(1, 730).frame().period(1, 725);
  s.frame(30).period(1, 730).frame().period(1, 26).frame().period(1, 1016).frame().period(1, 0);
  expect_exact(s.bytes(), "periods");
}

TEST(Replay, KeysStruckAgainAndReleased) {
  Stream s;
  // A key-on may follow a key-on, as the key is struck again, but a key-off needs a channel that
  // is on. Channels 1 and 4 overlap so that one is struck while the other is released.
  s.first().frame().key(1, true).key(4, true).frame().key(1, true).frame().key(1, true).key(4, false);
  s.frame(2).key(1, false).key(4, true).frame().key(1, true).key(4, true).frame(30).key(4, false);
  for (int c = 1; c <= 5; ++c) {
    s.frame().key(c, true).frame().key(c, true).frame().key(c, false);
  }
  expect_exact(s.bytes(), "keys");
}

// Streams a log gave.

TEST(Replay, StreamsOfRandomLogsComeBack) {
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    // The stream comes from the reference, so a mistake in the product's converter cannot enter
    // both sides of the comparison.
    const Bytes stream = testing::reference_convert(testing::random_log(seed, 1500));
    expect_exact(stream, "random log " + std::to_string(seed));
  }
}

TEST(Replay, StreamsOfTheBenchLogsAndTheExampleTuneComeBack) {
  for (const tools::BenchKind kind :
       {tools::BenchKind::kPlain, tools::BenchKind::kDrums, tools::BenchKind::kMusic}) {
    expect_exact(testing::reference_convert(tools::bench_log(400000, kind)), "bench log");
  }
  expect_exact(testing::reference_convert(tools::example_tune()), "example tune");
}

TEST(Replay, SingleNotesAtEveryBlockAndFrequencyNumberWithIdleRuns) {
  // Each note sets its channel's voice anew, so that over the whole log
  // every level and envelope value meets every algorithm.
  tools::LogWriter log;
  const int runs[] = {0, 1, 30, 31, 62};
  int n = 0;
  for (int block = 0; block < 8; ++block) {
    for (int fnum = 0; fnum < 2048; fnum += 3, ++n) {
      const int c = n % 5 + 1;
      // 37 is odd, so v takes all 256 byte values in any 256 notes in a row.
      const int v = n * 37 % 256;
      log.instrument(c, n % 8, v & 0x7F, v, v >> 1, v, v);
      log.frequency(c, fnum, block);
      log.key(c, true);
      log.frame_end();
      if (n % 3 == 0) {
        log.key(c, true);  // struck again
        log.frame_end();
      }
      log.key(c, false);
      // The first frame end closes the frame of the key-off, and the others make the idle run.
      log.frames(runs[n % 5] + 1);
    }
  }
  expect_exact(testing::reference_convert(log.bytes()), "single notes");
}

// Streams no log gives.

TEST(Replay, StreamsNoLogGivesAreReplayedWithOneWarningAtTheirFirstSuchEvent) {
  Stream base;
  base.first();
  // This is 26: the five zero bytes, one frame record and ten events of two bytes.
  const size_t at = base.bytes().size();  // the offset of what follows the first frame
  const struct {
    const char* name;
    Bytes tail;
    size_t offset;  ///< From `at`.
    const char* says;
  } cases[] = {
      {"a period no registers give", Stream().frame().period(1, 1020).bytes(), 1,
       "a period the formula never gives"},
      {"a period within 4", Stream().frame().period(1, 100).frame().period(1, 103).bytes(), 4, "within 4"},
      {"two key-offs", Stream().frame().key(2, true).frame().key(2, false).frame().key(2, false).bytes(), 5,
       "a key-off of a channel that is off"},
      {"a bare marker", Stream().frame().frame().bytes(), 0, "no decay2 of 44"},
      {"a level repeated", Stream().frame().value(1, kLevel, 0).bytes(), 1, "repeats its value"},
      {"an operand no value gives", Stream().frame().value(1, kAttack, 17).bytes(), 1,
       "an operand no value gives"},
      {"events out of order", Stream().frame().value(2, kLevel, 3).value(1, kLevel, 3).bytes(), 3, "order"},
  };
  for (const auto& one : cases) {
    Bytes stream = base.bytes();
    // The tail was built as a stream of its own, so its first five bytes are dropped.
    stream.insert(stream.end(), one.tail.begin() + 5, one.tail.end());
    // Followed by more of the same kind: the warning names the first.
    stream.insert(stream.end(), one.tail.begin() + 5, one.tail.end());
    const RoundTrip trip = round_trip(stream);
    // Searching backwards from position 0 tests only the beginning of the text, and the colon
    // keeps offset 27 from matching 270.
    EXPECT_EQ(trip.result.warning.rfind("offset " + std::to_string(at + one.offset) + ": ", 0), 0U)
        << one.name << ": " << trip.result.warning;
    EXPECT_NE(trip.result.warning.find(one.says), std::string::npos)
        << one.name << ": " << trip.result.warning;
  }
  // The first record may not claim unchanged frames before it, as there is nothing yet to be
  // unchanged.
  const RoundTrip unchanged_first = round_trip(Stream().frame(1).value(1, kSustain, 32).bytes());
  EXPECT_EQ(unchanged_first.result.warning.rfind("offset 5: an unchanged first frame", 0), 0U)
      << unchanged_first.result.warning;
  // A first frame always has every channel's sustain and release.
  const RoundTrip no_sustain = round_trip(Stream().frame().bytes());
  EXPECT_NE(no_sustain.result.warning, "");
  // Channel 1 is complete, but the other four lack the sustain and release that a first frame must
  // have. The warning is placed at the frame record.
  const RoundTrip one_channel =
      round_trip(Stream().frame().value(1, kSustain, 32).value(1, kRelease, 8).bytes());
  EXPECT_EQ(one_channel.result.warning.rfind("offset 5: a value no operators give", 0), 0U)
      << one_channel.result.warning;
}

TEST(Replay, ThePreambleAloneBecomesOneFrame) {
  const RoundTrip trip = round_trip(Bytes(5, 0));
  EXPECT_EQ(trip.result.warning.rfind("offset 5: the stream is its preamble alone", 0), 0U)
      << trip.result.warning;
  // No frame of the stream was replayed, yet converting the log gives what an empty log gives,
  // since the end of a log makes a frame step of its own.
  EXPECT_EQ(trip.result.frames, 0U);
  EXPECT_TRUE(trip.back == testing::reference_convert({}))
      << first_difference(testing::reference_convert({}), trip.back);
}

TEST(Replay, AMalformedStreamIsRefused) {
  // The first is shorter than the five opening bytes, the second has an unknown code after its
  // frame record, and the third has an event before any frame record. These throw, while
  // well-formed streams that no log gives only draw a warning.
  for (const Bytes& bad : {Bytes{0, 0, 0}, Bytes{0, 0, 0, 0, 0, 32, 200}, Bytes{0, 0, 0, 0, 0, 5, 1}}) {
    MemorySource source(bad);
    MemorySink sink;
    EXPECT_THROW(replay_stream(source, sink, {}), base::DataError);
  }
}

}  // namespace
}  // namespace convrt::replay
