/*
 * Reads an event stream item by item, counts what it holds and, for a listing, writes the items
 * out as text. read_stream feeds each item to a StreamCounter, which adds it to its summary and
 * passes it to a NoteTracker, whose finished notes give the range of periods in each channel. The
 * preamble has to be read before the first item, and finish has to follow the last, since notes
 * still sounding are counted only then. write_summary prints the result as a table.
 */
#include "dump/stream_listing.h"

#include <algorithm>
#include <cstdio>

#include "base/text_format.h"
#include "dump/pitch.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

// Tries each value of the kind's range and keeps the ends of those that encode to the operand, so
// the rounding in format::operand needs no inverse here.
OperandValues values_of(format::EventKind kind, int operand) {
  int most = 31;
  if (kind == format::EventKind::kDecay2) {
    most = format::kDecay2Limit;
  } else if (kind == format::EventKind::kSustain) {
    most = 127;
  }
  // Starts crossed, for a range of 0 to 31 at 32 and -1: the first match sets both ends, and no
  // match leaves lowest above highest, which list_event tests.
  OperandValues values{most + 1, -1};
  for (int value = 0; value <= most; ++value) {
    if (format::operand(kind, value) == operand) {
      values.lowest = std::min(values.lowest, value);
      values.highest = std::max(values.highest, value);
    }
  }
  return values;
}

namespace {

std::string frame_run(uint64_t first, uint64_t last) {
  return first == last ? "frame " + std::to_string(first) + " unchanged"
                       : "frames " + std::to_string(first) + "-" + std::to_string(last) + " unchanged";
}

void list_event(std::ostream& out, const format::StreamItem& item) {
  const format::EventCode& code = item.code;
  // The code byte of a period or a key depends on the value too, so it is rebuilt from it; the
  // other kinds need just kind and channel.
  const auto code_byte =
      static_cast<int>(code.kind == format::EventKind::kPeriod ? format::period_code(code.channel, item.value)
                       : code.kind == format::EventKind::kKey  ? format::key_code(code.channel, item.value)
                                                               : format::value_code(code.kind, code.channel));
  std::string bytes = base::hex_byte(code_byte);
  std::string meaning;
  if (code.kind == format::EventKind::kKey) {
    meaning = item.value != 0 ? "key on" : "key off";
  } else {
    bytes += ' ';
    bytes += base::hex_byte(item.operand);
    const std::string name(format::kEventNames[static_cast<int>(code.kind)]);
    switch (code.kind) {
      case format::EventKind::kPeriod:
      case format::EventKind::kLevel:
        meaning = name + " " + std::to_string(item.value);
        break;
      default: {
        // The operand keeps a rounded function of the value: say which values
        // it stands for.
        const OperandValues values = values_of(code.kind, item.operand);
        meaning = name + " operand " + std::to_string(item.operand) + ": ";
        // A release operand of 12 leaves 4 when divided by 8, so it gets the longer wording; other
        // operands without a value get a plain "no".
        if (values.lowest > values.highest) {
          meaning += code.kind == format::EventKind::kRelease && item.operand % 8 != 0
                         ? "not a multiple of 8, no "
                         : "no ";
          meaning += name;
        } else {
          meaning += name + " " + std::to_string(values.lowest);
          if (values.highest > values.lowest) {
            meaning += " to " + std::to_string(values.highest);
          }
        }
        break;
      }
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "  @%-8zu %-6s ch%d %s\n", item.offset, bytes.c_str(), code.channel,
                meaning.c_str());
  out << line;
}

}  // namespace

// The callback holds this object's address, so a counter has to stay where it was built.
StreamCounter::StreamCounter()
    : notes_([this](const Note& note) {
        // The tracker tells no note of period 0, so 0 can mean none yet: periods 300, 200 and 400
        // make the lowest 300, 200 and 200. The highest needs no such test, as 0 is below any
        // period.
        int& lowest = summary_.lowest_period[note.channel];
        int& highest = summary_.highest_period[note.channel];
        lowest = lowest == 0 ? note.period : std::min(lowest, note.period);
        highest = std::max(highest, note.period);
      }) {}

void StreamCounter::item(const format::StreamItem& item) {
  notes_.item(item);
  switch (item.kind) {
    case format::StreamItem::kIdleMarker:
      ++summary_.idle_markers;
      summary_.frames += item.frames();
      break;
    case format::StreamItem::kFrameMarker:
      ++summary_.records;
      summary_.frames += item.frames();
      break;
    case format::StreamItem::kEvent:
      ++summary_.events[item.code.channel][static_cast<int>(item.code.kind)];
      // Key-offs count as events but not as notes. Key-ons are counted here because the tracker's
      // callback also gets a further note when period or level changes.
      if (item.code.kind == format::EventKind::kKey && item.value != 0) {
        ++summary_.key_ons[item.code.channel];
      }
      break;
  }
}

StreamSummary& StreamCounter::finish(uint64_t bytes) {
  notes_.end();
  summary_.bytes = bytes;
  // read_stream gets here only after reading the preamble; its early return leaves the flag false.
  summary_.preamble = true;
  return summary_;
}

StreamSummary read_stream(base::ByteSource& stream, std::ostream& out, StreamView view) {
  format::EventStreamReader reader(stream);
  const bool listing = view == StreamView::kListing;
  if (!reader.read_preamble()) {
    StreamSummary summary;
    summary.error = reader.error();
    return summary;
  }
  if (listing) {
    out << "@0        00 00 00 00 00  preamble\n";
  }
  StreamCounter counter;
  while (const auto item = reader.next()) {
    // Taken before the item is counted: with 10 frames so far and 3 unchanged ones, the listing
    // says frames 11-13, while the marker's own line uses the total after counting.
    const uint64_t frames = counter.summary().frames;
    counter.item(*item);
    if (!listing) {
      continue;
    }
    switch (item->kind) {
      case format::StreamItem::kIdleMarker: {
        char line[96];
        std::snprintf(line, sizeof line, "@%-8zu %-6s %s\n", item->offset, "3F",
                      frame_run(frames + 1, frames + format::kIdleRun).c_str());
        out << line;
        break;
      }
      case format::StreamItem::kFrameMarker: {
        if (item->unchanged > 0) {
          out << "           " << frame_run(frames + 1, frames + item->unchanged) << "\n";
        }
        char line[64];
        std::snprintf(line, sizeof line, "@%-8zu %-6s frame %llu\n", item->offset,
                      base::hex_byte(format::kFrameMarker + item->unchanged).c_str(),
                      static_cast<unsigned long long>(counter.summary().frames));
        out << line;
        break;
      }
      case format::StreamItem::kEvent:
        list_event(out, *item);
        break;
    }
  }
  // The loop stops alike at the end of the stream and at a fault, so the counts up to there are
  // kept and the reader's error tells the two apart.
  StreamSummary& summary = counter.finish(reader.offset());
  summary.error = reader.error();
  return summary;
}

void write_row(std::ostream& out, const char* title, int channels,
               const std::function<std::string(int)>& cell) {
  char text[24];
  std::snprintf(text, sizeof text, "%-9s", title);
  out << text;
  for (int c = 1; c <= channels; ++c) {
    std::snprintf(text, sizeof text, "%9s", cell(c).c_str());
    out << text;
  }
  out << "\n";
}

void write_summary(const StreamSummary& summary, const std::string& name, const std::string& what,
                   std::optional<uint64_t> log_frame_ends, std::ostream& out) {
  constexpr int kChannels = format::kConvertedChannels;
  const auto row = [&](const char* title, const std::function<std::string(int)>& cell) {
    write_row(out, title, kChannels, cell);
  };
  out << "file     " << name << ": " << what << "\n";
  out << "frames   " << summary.frames << " represented (" << base::duration(summary.frames)
      << " at 60 frames a second)\n";
  if (log_frame_ends) {
    out << "log      " << *log_frame_ends << " frame ends, the last one implicit ("
        << base::duration(*log_frame_ends) << ")\n";
  }
  out << "bytes    " << summary.bytes << "\n";
  out << "records  " << summary.records << ", idle markers " << summary.idle_markers << "\n";
  row("events", [](int c) { return "ch" + std::to_string(c); });
  for (int kind = 0; kind < format::kEventKinds; ++kind) {
    // The temporary string lives until row returns, so the title pointer stays valid.
    row(std::string(format::kEventNames[kind]).c_str(),
        [&](int c) { return std::to_string(summary.events[c][kind]); });
  }
  row("notes", [&](int c) { return std::to_string(summary.key_ons[c]); });
  // A longer period is a lower pitch, so the lowest note comes from highest_period and the highest
  // from lowest_period.
  row("lowest", [&](int c) {
    return summary.highest_period[c] == 0 ? std::string("-")
                                          : note_name(nearest_note(summary.highest_period[c]));
  });
  row("highest", [&](int c) {
    return summary.lowest_period[c] == 0 ? std::string("-")
                                         : note_name(nearest_note(summary.lowest_period[c]));
  });
  out << "Notes are key-ons, named as blocks 3 to 7 sound them; a stream keeps no unchanged frames after a "
         "log's last change, so the log may last longer.\n";
}

}  // namespace convrt::dump
