/*
 * Checks that commands handed over one at a time convert to the same bytes as the reference
 * conversion of the whole log. One test gets its commands from the command reader, which applies
 * the end-of-log rules; the other cuts them out of the bytes itself and must add the final frame
 * end.
 */
#include "convert/command_conversion.h"

#include <gtest/gtest.h>

#include "format/gym_command_reader.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

namespace convrt::convert {
namespace {

/// The log's commands as the command reader gives them, handed over one at
/// a time.
std::vector<uint8_t> convert_command_by_command(const std::vector<uint8_t>& log) {
  MemorySource source(log, 7);
  base::ByteReader input(source);
  format::GymCommandReader commands(input);
  MemorySink sink;
  CommandConversion conversion(sink);
  format::GymCommand command;
  while (commands.next(command)) {
    conversion.take(command);
  }
  conversion.flush();
  return sink.bytes;
}

TEST(CommandConversion, GivesWhatTheReferenceGivesForTheSameCommands) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    const std::vector<uint8_t> log = testing::random_log(seed, 3000);
    EXPECT_EQ(convert_command_by_command(log), testing::reference_convert(log)) << "seed " << seed;
  }
  // The short logs try the edges: no bytes at all, a command cut before its value, and a lone 47
  // that might begin a header.
  for (const char* log : {"", "01 A0", "00 01", "0128F0", "47 01 28 F0", "03 00 00 00"}) {
    EXPECT_EQ(convert_command_by_command(testing::hex(log)), testing::reference_convert(testing::hex(log)))
        << log;
  }
}

TEST(CommandConversion, WholeCommandsFromTheirBytesThenTheImplicitFrameEnd) {
  // Commands as a VGM's reader hands them over: each whole, no end rule.
  const std::vector<uint8_t> log = testing::hex("0128F0 00 03 9F 02 B4 C0 00 012800");
  MemorySink sink;
  CommandConversion conversion(sink);
  // The first byte gives each command's length, so 01 28 F0 moves on by three and 00 by one.
  for (size_t at = 0; at < log.size();) {
    const size_t size = format::kGymCommandShapes[log[at]].length;
    conversion.take(format::command_of(&log[at], size));
    at += size;
  }
  // The log stops at a key-off with no frame end after it, so this command is what gets that last
  // change compared and written.
  conversion.take(format::kImplicitFrameEndCommand);
  conversion.flush();
  EXPECT_EQ(sink.bytes, testing::reference_convert(log));
}

}  // namespace
}  // namespace convrt::convert
