// DAC streams made a run at a time, against a reference that works out each
// write on its own: write j of a stream started at T is due at
// T + floor(j × 44100 ÷ rate) and reads place k = j (mod the count when
// looping), counted from the end when reversed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "base/byte_writer.h"
#include "base/error.h"
#include "logs/opened_log.h"
#include "logs/raw_log.h"
#include "support/command_bytes.h"
#include "support/memory_bytes.h"
#include "vgm_writer.h"

namespace convrt::logs::vgm {
namespace {

using tools::VgmWriter;

/// One start of a stream, as the reference plays it.
struct Start {
  int id;
  uint64_t at;
  uint64_t end = 0;  ///< The next start of the stream, or the end of the log.
  int chip;          ///< 0x02 (port 0 or 1) or 0x00.
  int port;
  int reg;
  uint32_t step;
  uint32_t base;
  uint32_t rate;
  uint32_t first;
  uint32_t count;
  bool loop;
  bool reverse;
};

/// What the reference writes for a time-ordered list of commands.
struct Event {
  uint64_t time;
  int kind;  ///< 0 a register write, 1 a stream write; at a tie the first goes first.
  int id;
  uint64_t order;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> reference(const std::vector<uint8_t>& bank, std::vector<Start> starts,
                               std::vector<Event> events, uint64_t total) {
  for (size_t i = 0; i < starts.size(); ++i) {
    Start& s = starts[i];
    s.end = total;
    for (size_t later = starts.size(); later-- > i + 1;) {
      if (starts[later].id == s.id) {
        s.end = starts[later].at;
      }
    }
    for (uint64_t j = 0; s.loop || j < s.count; ++j) {
      const uint64_t due = s.at + j * 44100 / s.rate;
      if (due >= s.end) {
        break;
      }
      const uint64_t k = j % s.count;
      const uint64_t place = s.first + s.base + (s.reverse ? s.count - 1 - k : k) * s.step;
      if (place >= bank.size()) {
        continue;
      }
      std::vector<uint8_t> bytes{static_cast<uint8_t>(s.chip == 0 ? 0x03 : s.port == 0 ? 0x01 : 0x02)};
      if (s.chip == 2) {
        bytes.push_back(static_cast<uint8_t>(s.reg));
      }
      bytes.push_back(bank[place]);
      events.push_back({due, 1, s.id, j, bytes});
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return std::tie(a.time, a.kind, a.id, a.order) < std::tie(b.time, b.kind, b.id, b.order);
  });
  std::vector<uint8_t> gym;
  uint64_t frames = 0;
  for (const Event& e : events) {
    for (; frames < e.time / 735; ++frames) {
      gym.push_back(0);
    }
    gym.insert(gym.end(), e.bytes.begin(), e.bytes.end());
  }
  for (; frames < (total + 734) / 735; ++frames) {
    gym.push_back(0);
  }
  return gym;
}

using testing::CommandBytes;

TEST(DacStreams, RunsMakeTheWritesOfEachStreamInTimeOrder) {
  std::mt19937 random(18);
  const auto pick = [&](uint32_t low, uint32_t high) {
    return std::uniform_int_distribution<uint32_t>(low, high)(random);
  };
  constexpr uint32_t kRates[] = {7, 1000, 7350, 8000, 22050, 32000, 44100, 60001, 96000};
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> bank(pick(1, 60));
    for (uint8_t& b : bank) {
      b = static_cast<uint8_t>(pick(0, 255));
    }
    VgmWriter vgm;
    vgm.data_block(0x00, bank);
    // Up to three streams, ids chosen so that a lower id is set up later.
    const int streams = static_cast<int>(pick(1, 3));
    std::vector<Start> settings;
    for (int i = 0; i < streams; ++i) {
      const int id = static_cast<int>(pick(0, 1)) + 4 * (streams - i);
      const int chip = pick(0, 3) == 0 ? 0x00 : 0x02;
      const int port = static_cast<int>(pick(0, 1));
      const int reg = 0x2A + i;
      const uint32_t step = pick(1, 3);
      const uint32_t base = pick(0, 2);
      const uint32_t rate = kRates[pick(0, std::size(kRates) - 1)];
      vgm.stream_setup(id, chip, port, reg);
      vgm.stream_data(id, 0, static_cast<int>(step), static_cast<int>(base));
      vgm.stream_rate(id, rate);
      settings.push_back({id, 0, 0, chip, port, reg, step, base, rate, 0, 0, false, false});
    }
    std::vector<Start> starts;
    std::vector<Event> events;
    uint64_t time = 0;
    for (int command = 0; command < 12; ++command) {
      const uint32_t what = pick(0, 3);
      if (what == 0) {
        Start s = settings[pick(0, static_cast<uint32_t>(settings.size()) - 1)];
        s.at = time;
        s.first = pick(0, static_cast<uint32_t>(bank.size()));
        s.count = pick(1, 80);
        s.loop = pick(0, 1) == 1;
        s.reverse = pick(0, 1) == 1;
        vgm.stream_start(s.id, s.first, 0x01 | (s.loop ? 0x80 : 0) | (s.reverse ? 0x10 : 0), s.count);
        starts.push_back(s);
      } else if (what == 1) {
        const uint8_t value = static_cast<uint8_t>(command);
        vgm.write(0, 0x28, value);
        events.push_back({time, 0, 0, static_cast<uint64_t>(command), {0x01, 0x28, value}});
      } else {
        const uint64_t samples = pick(0, 2) == 0 ? pick(1, 40) : pick(100, 3000);
        vgm.wait(samples);
        time += samples;
      }
    }
    const std::vector<uint8_t> expected = reference(bank, starts, events, time);

    const std::vector<uint8_t> file = vgm.bytes();
    MemorySource source(file, 999);
    MemorySink sink;
    write_raw_log(source, sink);
    ASSERT_EQ(sink.bytes, expected) << "trial " << trial;

    MemorySource again(file, 999);
    OpenedLog opened(again);
    CommandBytes one_by_one;
    opened.vgm()->convert(one_by_one);
    ASSERT_EQ(one_by_one.gym, expected) << "trial " << trial << ", one command at a time";
  }
}

/// The pieces a sink is handed, one by one.
struct Pieces : base::ByteSink {
  void write(const uint8_t* data, size_t size) override { pieces.emplace_back(data, data + size); }
  std::vector<std::vector<uint8_t>> pieces;
};

/// Each command claimed and stored on its own, as a writer that takes no runs.
class OneAtATime : public format::GymCommandSink {
 public:
  explicit OneAtATime(base::ByteSink& sink) : writer_(sink) {}
  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    uint8_t* at = writer_.claim(size);
    std::copy(bytes, bytes + size, at);
    writer_.commit(at + size);
  }
  void flush() { writer_.flush(); }

 private:
  base::ByteWriter writer_;
};

/// The pieces a sink is handed for a VGM, and the refusal, if any.
struct Handed {
  std::vector<std::vector<uint8_t>> pieces;
  std::string error;
};

Handed one_at_a_time(const std::vector<uint8_t>& file, const ReadOptions& options) {
  MemorySource source(file, 999);
  OpenedLog opened(source, options);
  Pieces sink;
  OneAtATime one(sink);
  Handed handed;
  try {
    opened.vgm()->convert(one);
    one.flush();
  } catch (const base::Error& error) {
    handed.error = error.what();
  }
  handed.pieces = sink.pieces;
  return handed;
}

Handed through_raw_log(const std::vector<uint8_t>& file, const ReadOptions& options) {
  MemorySource source(file, 999);
  Pieces sink;
  Handed handed;
  try {
    write_raw_log(source, sink, options);
  } catch (const base::Error& error) {
    handed.error = error.what();
  }
  handed.pieces = sink.pieces;
  return handed;
}

TEST(DacStreams, RunsReachTheSinkInTheBlocksAndUpToTheLimitOfOneCommandAtATime) {
  // A stream of step 1 through a bank of 1000 bytes, looping at 44100 Hz for
  // 30 s between register writes, then through the PSG: many blocks, the
  // runs cut at the bank's edge and at every frame.
  VgmWriter streamed;
  std::vector<uint8_t> bank(1000);
  for (size_t i = 0; i < bank.size(); ++i) {
    bank[i] = static_cast<uint8_t>(i * 7);
  }
  streamed.data_block(0x00, bank);
  streamed.stream_setup(0, 0x02, 0, 0x2A);
  streamed.stream_data(0, 0, 1, 0);
  streamed.stream_rate(0, 44100);
  streamed.stream_start(0, 3, 0x81, 997);
  for (int second = 0; second < 30; ++second) {
    streamed.write(0, 0x28, second);
    streamed.wait(44100);
  }
  streamed.stream_setup(0, 0x00, 0, 0);
  streamed.wait(44100);
  // A register write and a frame end in turn: a block fills to its last byte
  // with a frame end.
  VgmWriter written;
  for (int frame = 0; frame < 400000; ++frame) {
    written.write(0, 0x30, frame & 0xFF);
    written.wait(735);
  }

  for (const VgmWriter* vgm : {&streamed, &written}) {
    const std::vector<uint8_t> file = vgm->bytes();
    ReadOptions options;
    options.max_output = 0;
    const Handed whole = one_at_a_time(file, options);
    ASSERT_GT(whole.pieces.size(), 20U);
    EXPECT_TRUE(through_raw_log(file, options).pieces == whole.pieces);
    // Limits just past the start of a block: the commands up to the limit
    // hand the block before it on.
    for (const size_t blocks : {1, 7, 16}) {
      uint64_t start = 0;
      for (size_t i = 0; i < blocks; ++i) {
        start += whole.pieces[i].size();
      }
      options.max_output = start + 4;
      const Handed expected = one_at_a_time(file, options);
      const Handed handed = through_raw_log(file, options);
      EXPECT_NE(expected.error, "");
      EXPECT_EQ(handed.error, expected.error) << blocks;
      EXPECT_EQ(expected.pieces.size(), blocks);
      EXPECT_TRUE(handed.pieces == expected.pieces) << blocks;
    }
  }
}

}  // namespace
}  // namespace convrt::logs::vgm
