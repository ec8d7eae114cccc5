/*
 * Writes streams as hex, turns what is read back into a line of words with the fault, if any, at
 * its end, and compares that line. The first test sends each stream through both the pulling
 * reader and the pushing parser and expects the same text from both. The second mixes
 * `skip_idle_markers` with `next`, as a caller that reads long silences quickly would. Small
 * blocks and pieces put boundaries inside items and inside runs of markers.
 */
#include "format/event_stream_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "support/memory_bytes.h"

namespace convrt::format {
namespace {

/// An item as a word of text.
std::string word(const StreamItem& item) {
  if (item.kind == StreamItem::kIdleMarker) {
    return "idle@" + std::to_string(item.offset) + " ";
  }
  if (item.kind == StreamItem::kFrameMarker) {
    return "frame+" + std::to_string(item.unchanged) + " ";
  }
  // For kinds other than period, level and key, the value is the operand as written, so
  // `sustain=32` is the byte 0x20 and not the sustain level before rounding.
  return "ch" + std::to_string(item.code.channel) + ":" +
         std::string(kEventNames[static_cast<int>(item.code.kind)]) + "=" + std::to_string(item.value) + " ";
}

/// Reads a whole stream into a word per item, and its fault.
std::string read_all(const std::string& hex_bytes) {
  const std::vector<uint8_t> bytes = testing::hex(hex_bytes);
  MemorySource source(bytes, 3);  // block boundaries inside items
  EventStreamReader reader(source);
  std::string out;
  if (reader.read_preamble()) {
    while (const auto item = reader.next()) {
      out += word(*item);
    }
  }
  // The error is empty after a clean end, so appending it adds nothing then; after a bad preamble
  // it is the whole result.
  return out + reader.error();
}

/// The same, handed to the parser in pieces of `piece` bytes.
std::string parse_all(const std::string& hex_bytes, size_t piece) {
  struct Words : StreamItemSink {
    std::string text;
    void item(const StreamItem& item) override { text += word(item); }
  } words;
  const std::vector<uint8_t> bytes = testing::hex(hex_bytes);
  EventStreamParser parser(words);
  // An empty stream makes no `write` call at all, and its fault comes from `finish` alone.
  for (size_t at = 0; at < bytes.size(); at += piece) {
    parser.write(bytes.data() + at, std::min(piece, bytes.size() - at));
  }
  // The result can be ignored because a false return also leaves its text in `error`.
  parser.finish();
  return words.text + parser.error();
}

TEST(EventStream, ByteSequencesAndTheirEvents) {
  struct Case {
    const char* bytes;
    const char* read;
  };
  // In the second row 87 86 is channel 2, as (135 - 124) / 4 = 2, with high bits 3, so the period
  // is 3 * 256 + 134 = 902. The same row has the largest unchanged count, 3E giving 30.
  const Case cases[] = {
      {"0000000000", ""},
      {"0000000000 20 82D5 001C 1420 1908 41 22 40 3F",
       "frame+0 ch1:period=725 ch1:level=28 ch1:sustain=32 ch1:release=8 ch1:key=1 frame+2 ch1:key=0 "
       "idle@17 "},
      {"0000000000 3E 8786 93FF 0919 0EF0 13F2 1802 1DF8 49 48",
       "frame+30 ch2:period=902 ch5:period=1023 ch5:attack=25 ch5:decay1=240 ch5:decay2=242 ch5:sustain=2 "
       "ch5:release=248 ch5:key=1 ch5:key=0 "},
      {"0000000000 20 3F3F 20", "frame+0 idle@6 idle@7 frame+0 "},
      {"0000000000 20 0020 20", "frame+0 ch1:level=32 frame+0 "},  // an operand may look like a marker
      {"", "the stream ends inside its five-byte preamble at offset 0"},
      {"0000", "the stream ends inside its five-byte preamble at offset 2"},
      {"0000000100", "the preamble holds a byte other than 0 at offset 3"},
      {"0000000000 20 1E", "frame+0 code byte 30 never occurs at offset 6"},
      {"0000000000 20 4A", "frame+0 code byte 74 never occurs at offset 6"},
      {"0000000000 20 94", "frame+0 code byte 148 never occurs at offset 6"},
      {"0000000000 20 82", "frame+0 the stream ends before the operand of code byte 130 at offset 6"},
      {"0000000000 41", "event code 65 outside a frame record at offset 5"},
      {"0000000000 3F 41", "idle@5 event code 65 outside a frame record at offset 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.bytes), c.read) << c.bytes;
    // Pieces of one byte part each code from its operand, so the pending event must survive
    // between calls; 64 bytes hold each of these streams whole.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{64}}) {
      EXPECT_EQ(parse_all(c.bytes, piece), c.read) << c.bytes << " parsed in pieces of " << piece;
    }
  }
}

TEST(EventStream, RunsOfIdleMarkersTakenAtOnce) {
  struct Case {
    const char* bytes;
    const char* read;
  };
  // The third row has seven markers at offsets 5 to 11, a record at 12 and two markers at 13 and
  // 14; the event at 15 is refused because skipping closed the record. In the fourth, the 3F at
  // offset 7 is an operand and only the one at 8 counts as idle.
  const Case cases[] = {
      {"0000000000", "end@5"},
      {"0000000000 3F", "idle*1 end@6"},
      {"0000000000 3F3F3F3F3F3F3F 20 3F3F 41",
       "idle*7 frame@12 idle*2 event code 65 outside a frame record at offset 15"},
      {"0000000000 20 003F 3F 00", "frame@5 event@6 idle*1 event code 0 outside a frame record at offset 9"},
      {"0000000000 20 1E 3F", "frame@5 code byte 30 never occurs at offset 6"},
  };
  // Blocks of one and three bytes cut the run of seven, which must still come back as one count.
  for (const size_t chunk : {size_t{1}, size_t{3}, base::kBlockSize}) {
    for (const Case& c : cases) {
      const std::vector<uint8_t> bytes = testing::hex(c.bytes);
      MemorySource source(bytes, chunk);
      EventStreamReader reader(source);
      ASSERT_TRUE(reader.read_preamble());
      std::string out;
      while (true) {
        // Zero means no marker stood here, and nothing is written for it.
        if (const uint64_t idle = reader.skip_idle_markers()) {
          out += "idle*" + std::to_string(idle) + " ";
        }
        const auto item = reader.next();
        if (!item) {
          break;
        }
        out += std::string(item->kind == StreamItem::kFrameMarker ? "frame@" : "event@") +
               std::to_string(item->offset) + " ";
      }
      // The offset at a clean end equals the stream's length, so trying to read past the end must
      // not move it.
      EXPECT_EQ(out + (reader.error().empty() ? "end@" + std::to_string(reader.offset()) : reader.error()),
                c.read)
          << c.bytes << " in blocks of " << chunk;
    }
  }
}

}  // namespace
}  // namespace convrt::format
