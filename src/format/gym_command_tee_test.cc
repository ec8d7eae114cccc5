#include "format/gym_command_tee.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/byte_reader.h"
#include "format/gym_command_reader.h"
#include "support/command_bytes.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/random_log.h"

namespace convrt::format {
namespace {

struct Commands : GymCommandVisitor {
  void command(const GymCommand& command) override { seen.push_back(command); }
  std::vector<GymCommand> seen;
};

/// The commands as the reader reads the whole log.
std::vector<GymCommand> read_whole(const std::vector<uint8_t>& log) {
  MemorySource source(log);
  base::ByteReader input(source);
  GymCommandReader reader(input);
  std::vector<GymCommand> commands;
  GymCommand command;
  while (reader.next(command)) {
    // The reader leaves the fields a command has no operand for as they were.
    const int length = kGymCommandShapes[command.code].length;
    commands.push_back({command.code, length == 3 ? command.reg : uint8_t{0},
                        length >= 2 ? command.value : uint8_t{0}, command.end});
  }
  return commands;
}

TEST(GymCommandTee, ShowsWhatTheReaderReadsHoweverTheLogIsSplit) {
  std::vector<std::vector<uint8_t>> logs;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    logs.push_back(testing::random_log(seed, 3000));
  }
  // The header rule, and the ends: nothing, a cut write, a cut PSG write, a
  // header longer than the log.
  for (const char* log : {"", "00", "01 A0", "01", "03", "00 01 28", "47 01 28 F0", "47 00 00 03 9F"}) {
    logs.push_back(testing::hex(log));
  }
  std::vector<uint8_t> headed = testing::hex("47");
  headed.resize(256, 0x47);
  headed.insert(headed.end(), {0x47, 1, 0x28, 0xF0, 0});  // after the header a "G" is a command byte
  logs.push_back(headed);
  for (const std::vector<uint8_t>& log : logs) {
    const std::vector<GymCommand> expected = read_whole(log);
    for (const size_t piece : {1, 2, 3, 5, 256, 4096}) {
      MemorySink passed;
      Commands shown;
      testing::CommandBytes no_commands;
      GymCommandTee tee(passed, no_commands, shown);
      for (size_t at = 0; at < log.size(); at += piece) {
        tee.write(log.data() + at, std::min(piece, log.size() - at));
      }
      tee.finish();
      EXPECT_EQ(passed.bytes, log);
      EXPECT_EQ(shown.seen.size(), expected.size());
      EXPECT_TRUE(shown.seen == expected) << log.size() << " bytes in pieces of " << piece;
    }
  }
}

// A log read into commands: they reach the next sink as they came, each run
// as a run, and are shown as the reader would read their bytes.
TEST(GymCommandTee, ShowsCommandsAndRunsAsTheirBytesWouldBe) {
  struct Runs : testing::CommandBytes {
    void stream_run(uint64_t offset, const StreamRun& run) override {
      ++runs;
      CommandBytes::stream_run(offset, run);
    }
    int runs = 0;
  };
  const uint8_t bank[] = {0x80, 0x81, 0x82, 0x83, 0x84};
  const uint8_t write[] = {1, 0x28, 0xF0};
  const uint8_t psg[] = {3, 0x9F};
  const uint8_t frame_end[] = {0};
  const StreamRun reversed{
      .head = {2, 0x2A}, .size = 3, .count = 4, .bank = bank, .place = 4, .stride = UINT64_MAX};
  const StreamRun to_psg{.head = {3, 0}, .size = 2, .count = 2, .bank = bank, .stride = 2};
  MemorySink passed;
  Runs next;
  Commands shown;
  GymCommandTee tee(passed, next, shown);
  tee.command(0, write, sizeof write, -1);
  tee.stream_run(3, reversed);
  tee.command(9, psg, sizeof psg, -1);
  tee.stream_run(11, to_psg);
  tee.command(12, frame_end, sizeof frame_end, -1);
  tee.finish();
  const std::vector<uint8_t> bytes =
      testing::hex("01 28 F0  02 2A 84  02 2A 83  02 2A 82  02 2A 81  03 9F  03 80  03 82  00");
  EXPECT_EQ(next.gym, bytes);
  EXPECT_EQ(next.runs, 2);
  EXPECT_TRUE(passed.bytes.empty());
  EXPECT_TRUE(shown.seen == read_whole(bytes)) << shown.seen.size();
}

}  // namespace
}  // namespace convrt::format
