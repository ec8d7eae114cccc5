#include "format/channel_filter.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "support/moved_writes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

namespace convrt::format {
namespace {

using testing::concat;
using testing::hex;
using Bytes = std::vector<uint8_t>;

/// What the filter passes on, fed `log` in pieces of `piece` bytes.
Bytes filtered(const Bytes& log, const ChannelChoice& choice, size_t piece,
               ChannelFilter::Channel6KeyOns key_ons = ChannelFilter::Channel6KeyOns::kAll) {
  MemorySink sink;
  ChannelFilter filter(sink, choice, key_ons);
  for (size_t at = 0; at < log.size(); at += piece) {
    filter.write(log.data() + at, std::min(piece, log.size() - at));
  }
  filter.finish();
  return sink.bytes;
}

Bytes header(uint8_t fill) {
  Bytes bytes(256, fill);
  bytes[0] = 'G';
  return bytes;
}

TEST(ChannelFilter, MovesTheWritesOfEveryKindOfLogHoweverItIsSplit) {
  std::vector<Bytes> logs = {testing::random_log(1, 2000), testing::random_log(2, 2000)};
  // A header whose bytes would be writes, and whose first command is a "G".
  logs.push_back(concat({header(1), hex("47 02 32 10 01 28 F6 00")}));
  logs.push_back(concat({header(2), testing::random_log(3, 300)}));
  // Headers the end cuts, commands the end cuts, stray bytes, PSG writes.
  for (const char* log :
       {"", "47", "47 02 32", "02 32", "02", "01 28", "01 28 F6 00 02 36", "04 FF 03 02 32 10 00 03"}) {
    logs.push_back(hex(log));
  }
  for (const ChannelChoice& choice :
       {ChannelChoice({1, 2, 3, 4, 6}), ChannelChoice({6, 5, 4, 3, 2}), ChannelChoice({3, 6, 1, 5, 2})}) {
    for (size_t i = 0; i < logs.size(); ++i) {
      const Bytes expected = testing::moved_writes(logs[i], choice.list());
      for (const size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{100000}}) {
        const Bytes got = filtered(logs[i], choice, piece);
        // A command the end cuts passes as its command byte alone, which
        // converts the same: nothing converts what it writes.
        EXPECT_EQ(testing::reference_convert(got), testing::reference_convert(expected))
            << choice.text() << ", log " << i << ", by " << piece;
        EXPECT_EQ(Bytes(got.begin(),
                        got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), expected.size()))),
                  Bytes(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(
                                                                 std::min(got.size(), expected.size()))))
            << choice.text() << ", log " << i << ", by " << piece;
        EXPECT_LE(expected.size() - got.size(), 2U) << choice.text() << ", log " << i;
      }
    }
  }
}

TEST(ChannelFilter, InPlaceTheStreamIsTheConvertersOwn) {
  for (uint32_t seed = 10; seed < 14; ++seed) {
    const Bytes log = testing::random_log(seed, 3000);
    EXPECT_EQ(testing::convert_log(filtered(log, ChannelChoice(), 4096)), testing::convert_log(log)) << seed;
  }
}

TEST(ChannelFilter, KeepsOnlyChannel6sFmKeyOnsWhenAsked) {
  const ChannelChoice choice({6, 1, 2, 3, 4});
  // Channel 6 keyed on with the DAC off, on, and off again; a key-off and
  // channel 1's key-on while it is on; the DAC switch through port 1 counts
  // for nothing.
  const Bytes log =
      hex("01 28 F6 00  01 2B 80 01 28 F6 01 28 06 01 28 F0 02 2B 00 01 28 F6 00  01 2B 7F 01 28 F6");
  EXPECT_EQ(filtered(log, choice, 3, ChannelFilter::Channel6KeyOns::kFmOnly),
            hex("01 28 F0 00  01 2B 80 01 28 F7 01 28 00 01 28 F1 02 2B 00 01 28 F7 00  01 2B 7F 01 28 F0"));
  EXPECT_EQ(filtered(log, choice, 3), testing::moved_writes(log, choice.list()));
}

}  // namespace
}  // namespace convrt::format
