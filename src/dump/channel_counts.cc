/*
 * Runs one log through three conversions side by side, counts the notes in the streams they make,
 * and prints the counts for each FM channel. Each command passes a filter that moves channels,
 * then the conversion, a parser and a counter. finish takes channels 1 to 5 from the stream with
 * nothing moved, and channel 6 from the two that put it first. It leaves dac_frames at 0, so a
 * caller sets that before the table is printed.
 */
#include "dump/channel_counts.h"

#include <stdexcept>
#include <string>

#include "convert/conversion.h"
#include "dump/pitch.h"
#include "dump/stream_listing.h"
#include "format/channel_filter.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

/// One conversion of the log, its writes moved for a choice, and its
/// stream counted.
struct ChannelCounter::Conversion {
  Conversion(const format::ChannelChoice& choice, format::ChannelFilter::Channel6KeyOns key_ons)
      : parser(counter), conversion(parser), moved(conversion, conversion, choice, key_ons) {}
  // Members are built in this order, each on the one before, while the log's writes run the other
  // way, from moved to counter. Another order would pass on a member before it is built.
  StreamCounter counter;
  format::EventStreamParser parser;
  convert::ConversionSink conversion;
  format::ChannelFilter moved;
};

namespace {

using KeyOns = format::ChannelFilter::Channel6KeyOns;
// The position is the stream's place, the number the log's channel: 6 goes first, 1 to 4 take
// places 2 to 5, and 5 is left out.
const format::ChannelChoice kChannel6First({6, 1, 2, 3, 4});
// These index the streams in finish, so they keep the order of the constructor's initializers.
enum Which : uint8_t { kInPlace, kChannel6, kChannel6Fm };

}  // namespace

ChannelCounter::ChannelCounter()
    : conversions_{std::make_unique<Conversion>(format::ChannelChoice(), KeyOns::kAll),
                   std::make_unique<Conversion>(kChannel6First, KeyOns::kAll),
                   std::make_unique<Conversion>(kChannel6First, KeyOns::kFmOnly)} {}

// Defined here because the unique_ptrs can delete a Conversion only where its type is complete.
ChannelCounter::~ChannelCounter() = default;

void ChannelCounter::write(const uint8_t* data, size_t size) {
  for (const auto& conversion : conversions_) {
    conversion->moved.write(data, size);
  }
}

void ChannelCounter::command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) {
  for (const auto& conversion : conversions_) {
    conversion->moved.command(offset, bytes, size, stream);
  }
}

void ChannelCounter::stream_run(uint64_t offset, const format::StreamRun& run) {
  for (const auto& conversion : conversions_) {
    conversion->moved.stream_run(offset, run);
  }
}

LogChannels ChannelCounter::finish() {
  std::array<const StreamSummary*, 3> streams{};
  for (size_t i = 0; i < conversions_.size(); ++i) {
    Conversion& c = *conversions_[i];
    // The stages end in the direction of the data, so that each has all its input before it is
    // closed.
    c.moved.finish();
    c.conversion.finish();
    if (!c.parser.finish()) {
      // A stream the parser rejects is a fault of the program, not of the log, hence a
      // logic_error.
      throw std::logic_error("the conversion wrote a malformed stream: " + c.parser.error());
    }
    streams[i] = &c.counter.finish(c.parser.offset());
  }
  LogChannels counts;
  // fm_notes starts as all the key-ons, which holds for channels 1 to 5; channel 6's is replaced
  // below.
  const auto take = [&](int channel, const StreamSummary& stream, int place) {
    LogChannel& counted = counts.channels[channel];
    counted.notes = stream.key_ons[place];
    counted.fm_notes = stream.key_ons[place];
    counted.lowest_period = stream.lowest_period[place];
    counted.highest_period = stream.highest_period[place];
  };
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    take(c, *streams[kInPlace], c);
  }
  take(format::kChannels, *streams[kChannel6], 1);
  counts.channels[format::kChannels].fm_notes = streams[kChannel6Fm]->key_ons[1];
  return counts;
}

void write_log_channels(const LogChannels& counts, const format::ChannelChoice& chosen, std::ostream& out) {
  constexpr int kChannels = format::kChannels;
  const auto note = [&](int period) {
    return period == 0 ? std::string("-") : note_name(nearest_note(period));
  };
  out << "The log's FM channels, each as the stream holds it when chosen (--channels):\n";
  write_row(out, "channel", kChannels, [](int c) { return "ch" + std::to_string(c); });
  write_row(out, "notes", kChannels, [&](int c) { return std::to_string(counts.channels[c].notes); });
  // A longer period is a lower pitch, so the highest period gives the lowest note.
  write_row(out, "lowest", kChannels, [&](int c) { return note(counts.channels[c].highest_period); });
  write_row(out, "highest", kChannels, [&](int c) { return note(counts.channels[c].lowest_period); });
  write_row(out, "FM notes", kChannels, [&](int c) { return std::to_string(counts.channels[c].fm_notes); });
  write_row(out, "DAC on", kChannels,
            [&](int c) { return c == kChannels ? std::to_string(counts.dac_frames) : std::string("-"); });
  write_row(out, "in stream", kChannels, [&](int c) {
    const int place = chosen.place_of(c);
    return place == 0 ? std::string("-") : "ch" + std::to_string(place);
  });
  out << "FM notes are key-ons written while the DAC is off; DAC on counts the frames in which channel 6 "
         "played samples.\n";
  if (chosen.place_of(kChannels) != 0) {
    return;
  }
  // The chosen channel with the fewest notes, the last of equals.
  int fewest = 0;
  for (int place = 1; place <= format::kConvertedChannels; ++place) {
    const int c = chosen.list()[place - 1];
    // With 40, 12, 30, 12 and 50 notes in places 1 to 5, the <= picks the channel in place 4.
    if (fewest == 0 || counts.channels[c].notes <= counts.channels[fewest].notes) {
      fewest = c;
    }
  }
  const uint64_t fm6 = counts.channels[kChannels].fm_notes;
  // A tie keeps the present choice: against 12 notes, channel 6 needs 13 FM notes.
  if (fm6 <= counts.channels[fewest].notes) {
    return;
  }
  format::ChannelChoice::List list = chosen.list();
  // With 1,2,3,4,5 chosen and channel 4 the fewest, the list becomes 1,2,3,6,5.
  list[chosen.place_of(fewest) - 1] = kChannels;
  out << "Suggestion: channel 6 plays more FM notes (" << fm6 << ") than channel " << fewest << " ("
      << counts.channels[fewest].notes << "); --channels " << format::ChannelChoice(list).text()
      << " puts it in channel " << fewest << "'s place.\n";
}

}  // namespace convrt::dump
