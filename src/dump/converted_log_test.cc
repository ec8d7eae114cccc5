#include "dump/converted_log.h"

#include <gtest/gtest.h>

#include "logs/raw_log.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "vgm_writer.h"

namespace convrt::dump {
namespace {

struct Commands : format::GymCommandVisitor {
  uint64_t count = 0;
  uint64_t frame_ends = 0;
  void command(const format::GymCommand& command) override {
    ++count;
    frame_ends += command.code == format::kFrameEnd ? 1 : 0;
  }
};

/// A GYMX log of `commands`; packed ones are drawn in the program's tests.
std::vector<uint8_t> gymx(const std::vector<uint8_t>& commands) {
  std::vector<uint8_t> bytes(428, 0);
  const std::string mark = "GYMXSong";
  std::copy(mark.begin(), mark.end(), bytes.begin());
  return testing::concat({bytes, commands});
}

TEST(ConvertedLog, TheStreamIsWhatConvrtMakesOfTheRawLog) {
  const std::vector<uint8_t> random = testing::random_log(7, 2000);
  std::vector<uint8_t> marked = testing::hex("47");  // a header mark among the commands after a GYMX header
  marked.resize(300, 0x01);
  marked.insert(marked.end(), random.begin(), random.end());
  struct Case {
    const char* what;
    std::vector<uint8_t> log;
    const char* tags;
  };
  const Case cases[] = {
      {"a GYM log", random, ""},
      {"a GYM log with a header", marked, ""},
      {"a GYM log cut inside a command", testing::hex("0128F0 00 01A0"), ""},
      {"an empty log", {}, ""},
      {"a GYMX log", gymx(random), "Song||"},
      {"a GYMX log whose commands begin with a header mark", gymx(marked), "Song||"},
      {"a VGM log", tools::example_tune_vgm(), "Example Tune|convrt|convrt's developers|"},
      {"a VGZ log", tools::gzipped(tools::example_tune_vgm()), "Example Tune|convrt|convrt's developers|"},
      {"a gzipped GYM log", tools::gzipped(random), ""},
      {"a VGM log ending in a change", tools::short_vgm(), ""},
  };
  for (const Case& c : cases) {
    MemorySource raw_source(c.log);
    MemorySink raw;
    logs::write_raw_log(raw_source, raw);
    MemorySource source(c.log, 5);
    MemorySink stream;
    Commands commands;
    const ConvertedLog converted = convert_whole_log(source, {}, stream, &commands);
    EXPECT_EQ(stream.bytes, testing::reference_convert(raw.bytes)) << c.what;
    std::string tags;
    for (const std::string& tag : converted.tags) {
      tags += tag + "|";
    }
    EXPECT_EQ(tags, c.tags) << c.what;
    EXPECT_EQ(converted.frame_ends, commands.frame_ends) << c.what;
    EXPECT_GT(commands.count, 0U) << c.what;
  }
}

}  // namespace
}  // namespace convrt::dump
