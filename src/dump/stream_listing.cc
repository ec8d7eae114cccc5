#include "dump/stream_listing.h"

#include <cmath>
#include <cstdio>

#include "dump/event_stream.h"

namespace convrt::dump {

int stands_for(EventKind kind, int operand) {
  switch (kind) {
    case EventKind::kAttack:
      return operand * 2;  // operand = attack ÷ 2, rounded
    case EventKind::kDecay1:
      return static_cast<int>(std::lround(std::sqrt(4.0 * operand)));  // decay1² ÷ 4
    case EventKind::kDecay2:
      return static_cast<int>(std::lround(std::sqrt(8.0 * operand)));  // decay2² ÷ 8
    case EventKind::kSustain:
      return operand * 4;  // sustain ÷ 4
    case EventKind::kRelease:
      return operand / 8;  // release × 8, exact
    default:
      return operand;
  }
}

std::string duration(uint64_t frames) {
  const uint64_t hundredths = frames * 100 / 60;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%02llu", static_cast<unsigned long long>(hundredths / 6000),
                static_cast<unsigned long long>(hundredths / 100 % 60),
                static_cast<unsigned long long>(hundredths % 100));
  return text;
}

namespace {

std::string hex_byte(int byte) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

std::string frame_run(uint64_t first, uint64_t last) {
  return first == last ? "frame " + std::to_string(first) + " unchanged"
                       : "frames " + std::to_string(first) + "-" + std::to_string(last) + " unchanged";
}

void list_event(std::ostream& out, const StreamItem& item) {
  const EventCode& code = item.code;
  const auto code_byte =
      static_cast<int>(code.kind == EventKind::kPeriod ? period_code(code.channel, item.value)
                       : code.kind == EventKind::kKey  ? key_code(code.channel, item.value)
                                                       : value_code(code.kind, code.channel));
  std::string bytes = hex_byte(code_byte);
  std::string meaning;
  if (code.kind == EventKind::kKey) {
    meaning = item.value != 0 ? "key on" : "key off";
  } else {
    bytes += ' ';
    bytes += hex_byte(item.operand);
    const std::string name(kEventNames[static_cast<int>(code.kind)]);
    switch (code.kind) {
      case EventKind::kPeriod:
      case EventKind::kLevel:
        meaning = name + " " + std::to_string(item.value);
        break;
      case EventKind::kRelease:
        meaning = name + " " + std::to_string(stands_for(code.kind, item.operand));
        break;
      default:
        meaning = name + " " + std::to_string(item.operand) + " (about " +
                  std::to_string(stands_for(code.kind, item.operand)) + ")";
        break;
    }
  }
  char line[96];
  std::snprintf(line, sizeof line, "  @%-8zu %-6s ch%d %s\n", item.offset, bytes.c_str(), code.channel,
                meaning.c_str());
  out << line;
}

}  // namespace

StreamSummary read_stream(ByteSource& stream, std::ostream& out, StreamView view) {
  StreamSummary summary;
  EventStreamReader reader(stream);
  const bool listing = view == StreamView::kListing;
  if (!reader.read_preamble()) {
    summary.error = reader.error();
    return summary;
  }
  if (listing) {
    out << "@0        00 00 00 00 00  preamble\n";
  }
  while (const auto item = reader.next()) {
    switch (item->kind) {
      case StreamItem::kIdleMarker:
        ++summary.idle_markers;
        if (listing) {
          char line[96];
          std::snprintf(line, sizeof line, "@%-8zu %-6s %s\n", item->offset, "3F",
                        frame_run(summary.frames + 1, summary.frames + kIdleRun).c_str());
          out << line;
        }
        summary.frames += kIdleRun;
        break;
      case StreamItem::kFrameMarker: {
        ++summary.records;
        if (listing && item->unchanged > 0) {
          out << "           " << frame_run(summary.frames + 1, summary.frames + item->unchanged) << "\n";
        }
        summary.frames += item->unchanged + 1;
        if (listing) {
          char line[64];
          std::snprintf(line, sizeof line, "@%-8zu %-6s frame %llu\n", item->offset,
                        hex_byte(kFrameMarker + item->unchanged).c_str(),
                        static_cast<unsigned long long>(summary.frames));
          out << line;
        }
        break;
      }
      case StreamItem::kEvent:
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
    out << "frames   " << summary.frames << " (" << duration(summary.frames) << " at 60 frames a second)\n";
    out << "bytes    " << summary.bytes << "\n";
    out << "records  " << summary.records << ", idle markers " << summary.idle_markers << "\n";
    out << "events   ";
    for (int c = 1; c <= kConvertedChannels; ++c) {
      char cell[16];
      std::snprintf(cell, sizeof cell, "%9s", ("ch" + std::to_string(c)).c_str());
      out << cell;
    }
    out << "\n";
    for (int kind = 0; kind < kEventKinds; ++kind) {
      char name[16];
      std::snprintf(name, sizeof name, "%-9s", std::string(kEventNames[kind]).c_str());
      out << name;
      for (int c = 1; c <= kConvertedChannels; ++c) {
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
