#include "dump/stream_listing.h"

#include <algorithm>
#include <cstdio>

#include "base/text_format.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

OperandValues values_of(format::EventKind kind, int operand) {
  int most = 31;
  if (kind == format::EventKind::kDecay2) {
    most = format::kDecay2Limit;
  } else if (kind == format::EventKind::kSustain) {
    most = 127;
  }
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

StreamSummary read_stream(base::ByteSource& stream, std::ostream& out, StreamView view) {
  StreamSummary summary;
  format::EventStreamReader reader(stream);
  const bool listing = view == StreamView::kListing;
  if (!reader.read_preamble()) {
    summary.error = reader.error();
    return summary;
  }
  summary.preamble = true;
  if (listing) {
    out << "@0        00 00 00 00 00  preamble\n";
  }
  while (const auto item = reader.next()) {
    switch (item->kind) {
      case format::StreamItem::kIdleMarker:
        ++summary.idle_markers;
        if (listing) {
          char line[96];
          std::snprintf(line, sizeof line, "@%-8zu %-6s %s\n", item->offset, "3F",
                        frame_run(summary.frames + 1, summary.frames + format::kIdleRun).c_str());
          out << line;
        }
        summary.frames += format::kIdleRun;
        break;
      case format::StreamItem::kFrameMarker: {
        ++summary.records;
        if (listing && item->unchanged > 0) {
          out << "           " << frame_run(summary.frames + 1, summary.frames + item->unchanged) << "\n";
        }
        summary.frames += item->unchanged + 1;
        if (listing) {
          char line[64];
          std::snprintf(line, sizeof line, "@%-8zu %-6s frame %llu\n", item->offset,
                        base::hex_byte(format::kFrameMarker + item->unchanged).c_str(),
                        static_cast<unsigned long long>(summary.frames));
          out << line;
        }
        break;
      }
      case format::StreamItem::kEvent:
        ++summary.events[item->code.channel][static_cast<int>(item->code.kind)];
        if (listing) {
          list_event(out, *item);
        }
        break;
    }
  }
  summary.error = reader.error();
  summary.bytes = reader.offset();
  if (view == StreamView::kSummary && summary.error.empty()) {
    out << "frames   " << summary.frames << " represented (" << base::duration(summary.frames)
        << " at 60 frames a second);\n"
        << "         unchanged frames at the end of a log are not stored, so a log may have more\n";
    out << "bytes    " << summary.bytes << "\n";
    out << "records  " << summary.records << ", idle markers " << summary.idle_markers << "\n";
    out << "events   ";
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      char cell[16];
      std::snprintf(cell, sizeof cell, "%9s", ("ch" + std::to_string(c)).c_str());
      out << cell;
    }
    out << "\n";
    for (int kind = 0; kind < format::kEventKinds; ++kind) {
      char name[16];
      std::snprintf(name, sizeof name, "%-9s", std::string(format::kEventNames[kind]).c_str());
      out << name;
      for (int c = 1; c <= format::kConvertedChannels; ++c) {
        char cell[16];
        std::snprintf(cell, sizeof cell, "%9llu", static_cast<unsigned long long>(summary.events[c][kind]));
        out << cell;
      }
      out << "\n";
    }
  }
  return summary;
}

}  // namespace convrt::dump
