/*
 * Checks the choice of channels from three sides: the reading of lists and the exact words of
 * refusals, the lookup from log channel to stream place, and the rewriting of single register
 * writes. The write tests go through the helper `moved`, which turns a left-out write into an
 * empty vector, so that one comparison covers both outcomes. The last test sweeps both ports and
 * all 256 registers with the default choice, against a rule written out separately from the code
 * under test.
 */
#include "format/channel_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"
#include "support/fixtures.h"

namespace convrt::format {
namespace {

using testing::hex;

TEST(ChannelChoice, ReadsFiveDifferentChannelsAndSaysWhatIsWrongElse) {
  // The cases also fix which fault is told first. "1,2,3,4,4" has five items and fails for the
  // repeat, "1,1" fails for it before its count is looked at, and the twenty-digit number, too
  // large for 64 bits, is no number at all rather than a channel out of range. A leading zero is
  // taken: "06" reads as 6.
  const struct {
    const char* text;
    std::vector<int> list;  ///< Empty for a refusal.
    const char* error;
  } cases[] = {
      {"1,2,3,4,5", {1, 2, 3, 4, 5}, ""},
      {"1,2,3,4,6", {1, 2, 3, 4, 6}, ""},
      {"6,5,4,3,2", {6, 5, 4, 3, 2}, ""},
      {"06,1,2,3,4", {6, 1, 2, 3, 4}, ""},
      {"1,2,3,4", {}, "1,2,3,4 names 4 channels, not 5"},
      {"1,2,3,4,5,6", {}, "1,2,3,4,5,6 names 6 channels, not 5"},
      {"1,2,3,4,4", {}, "channel 4 is named twice"},
      {"1,1", {}, "channel 1 is named twice"},
      {"0,1,2,3,4", {}, "there is no channel 0, only 1 to 6"},
      {"1,2,3,4,7", {}, "there is no channel 7, only 1 to 6"},
      {"1,2,3,4,99999999999999999999", {}, "\"99999999999999999999\" is not a channel number"},
      {"", {}, "\"\" leaves a channel out between commas"},
      {"1,2,,3,4", {}, "\"1,2,,3,4\" leaves a channel out between commas"},
      {"1,2,3,4,5,", {}, "\"1,2,3,4,5,\" leaves a channel out between commas"},
      {"1 2 3 4 5", {}, "\"1 2 3 4 5\" is not a channel number"},
      {"1,2,3,4,+5", {}, "\"+5\" is not a channel number"},
      {"a,b", {}, "\"a\" is not a channel number"},
      {"1;2;3;4;5", {}, "\"1;2;3;4;5\" is not a channel number"},
  };
  for (const auto& c : cases) {
    // An empty list marks a refusal, so a `parse` that returns here must be recorded as a failure
    // by hand; without that the case would pass unnoticed.
    if (c.list.empty()) {
      try {
        ChannelChoice::parse(c.text);
        ADD_FAILURE() << c.text << " was taken";
      } catch (const base::UsageError& error) {
        EXPECT_STREQ(error.what(), c.error) << c.text;
      }
      continue;
    }
    const ChannelChoice choice = ChannelChoice::parse(c.text);
    EXPECT_EQ(std::vector<int>(choice.list().begin(), choice.list().end()), c.list) << c.text;
  }
}

TEST(ChannelChoice, PlacesAndTheChannelLeftOut) {
  const ChannelChoice in_place;
  EXPECT_TRUE(in_place.in_place());
  EXPECT_EQ(in_place.left_out(), 6);
  EXPECT_EQ(in_place.text(), "1,2,3,4,5");
  // The lookup runs the other way from the list: channel 4 stands fifth, so its place is 5, and
  // channel 5, which is not in the list, gets 0.
  const ChannelChoice moved({6, 1, 2, 3, 4});
  EXPECT_FALSE(moved.in_place());
  EXPECT_EQ(moved.left_out(), 5);
  EXPECT_EQ(moved.text(), "6,1,2,3,4");
  EXPECT_EQ(moved.place_of(6), 1);
  EXPECT_EQ(moved.place_of(4), 5);
  EXPECT_EQ(moved.place_of(5), 0);
}

/// A write as `move` leaves it, or nothing when it is left out.
std::vector<uint8_t> moved(const ChannelChoice& choice, const std::vector<uint8_t>& write) {
  // `move` rewrites the bytes it is given, so it works on a copy and the case's own write stays as
  // it was.
  std::vector<uint8_t> bytes = write;
  return choice.move(bytes.data()) ? bytes : std::vector<uint8_t>{};
}

TEST(ChannelChoice, MovesEachWriteToThePlaceItsChannelFills) {
  // Channel 6 into stream channel 1, channel 1 into 5, channel 3 left out.
  const ChannelChoice choice({6, 2, 5, 4, 1});
  // For "02 32 7F", command 2 is port 1 and the low bits of 0x32 are 2, which is channel 6. Its
  // place is 1, on port 0 with low bits 0, hence "01 30 7F". For the key write "01 28 1D", the low
  // three bits 5 mean channel 5, whose place 3 has field 2: 0x1D without its low bits is 0x18, and
  // with 2 it is 0x1A.
  const struct {
    const char* what;
    const char* write;
    const char* becomes;  ///< Empty when left out.
  } cases[] = {
      {"channel 6's operator to channel 1's", "02 32 7F", "01 30 7F"},
      {"channel 6's last operator register", "02 9E 11", "01 9C 11"},
      {"channel 6's frequency", "02 A6 22", "01 A4 22"},
      {"channel 6's algorithm", "02 B6 C7", "01 B4 C7"},
      {"channel 1 to channel 5's place", "01 40 10", "02 41 10"},
      {"channel 1's frequency", "01 A0 69", "02 A1 69"},
      {"channel 2 stays", "01 51 1F", "01 51 1F"},
      {"channel 5 to channel 3's place", "02 B1 07", "01 B2 07"},
      {"channel 4 stays", "02 A4 22", "02 A4 22"},
      {"channel 3 is left out", "01 42 00", ""},
      {"channel 3's frequency too", "01 A2 10", ""},
      {"low bits 3 name no channel", "01 33 44", "01 33 44"},
      {"0xA3 names none", "01 A3 44", "01 A3 44"},
      {"0xB3 names none", "02 B3 44", "02 B3 44"},
      {"channel 3's extra frequencies pass", "01 AD 12", "01 AD 12"},
      {"0xA8 passes on port 1 too", "02 A8 12", "02 A8 12"},
      {"timer and mode", "01 27 40", "01 27 40"},
      {"LFO", "01 22 08", "01 22 08"},
      {"samples", "01 2A 80", "01 2A 80"},
      {"DAC switch", "01 2B 80", "01 2B 80"},
      {"below the operators", "01 2F 01", "01 2F 01"},
      {"above the channel registers", "02 B8 01", "02 B8 01"},
      {"key on of channel 6 to channel 1's field", "01 28 F6", "01 28 F0"},
      {"key off of channel 1 to field 5", "01 28 00", "01 28 05"},
      {"key of channel 5 to field 2, bit 3 kept", "01 28 1D", "01 28 1A"},
      {"field 3 is channel 4, which stays (field 4)", "01 28 F3", "01 28 F4"},
      {"key of channel 3, left out: field 7", "01 28 F2", "01 28 F7"},
      {"field 7 passes", "01 28 F7", "01 28 F7"},
      {"key register through port 1 passes", "02 28 F6", "02 28 F6"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(moved(choice, hex(c.write)), hex(c.becomes)) << c.what;
  }
}

TEST(ChannelChoice, InPlaceLeavesOnlyChannel6Out) {
  const ChannelChoice choice;
  for (int port = 0; port < 2; ++port) {
    for (int reg = 0; reg < 256; ++reg) {
      // The low three bits matter only for the key register: they name channels 1, 3, 6 and 5 in
      // turn. For other registers the values just have to come through unchanged.
      for (const int value : {0x00, 0xF2, 0xF6, 0x15}) {
        const std::vector<uint8_t> write = {static_cast<uint8_t>(port + 1), static_cast<uint8_t>(reg),
                                            static_cast<uint8_t>(value)};
        const std::vector<uint8_t> got = moved(choice, write);
        // Channel 6 is low bits 2 on port 1, from 0x30 to 0xB7 but without 0xA8 to 0xAF. So 0x32
        // and 0xB6 are left out, while 0xAA passes.
        const bool channel6 =
            port == 1 && reg >= 0x30 && reg < 0xB8 && (reg & 3) == 2 && (reg < 0xA8 || reg >= 0xB0);
        if (channel6) {
          EXPECT_TRUE(got.empty()) << port << " " << reg;
        } else if (port == 0 && reg == 0x28 && (value & 7) == 6) {
          // A key write of channel 6 is kept but made to select nothing: 0xF6 becomes 0xF7, with
          // the operator bits untouched.
          EXPECT_EQ(got, (std::vector<uint8_t>{1, 0x28, static_cast<uint8_t>(value | 7)}));
        } else {
          EXPECT_EQ(got, write) << port << " " << reg;
        }
      }
    }
  }
}

}  // namespace
}  // namespace convrt::format
