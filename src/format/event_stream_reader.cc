/*
 * Turns the bytes of an event stream into `StreamItem`s in two ways: `EventStreamReader` pulls
 * them from a source, and `EventStreamParser` is handed pieces and pushes items to a sink. Both
 * leave the meaning of a byte to `begin_item` and `take_operand` and the wording of faults to
 * shared helpers, so they agree on items and messages. Each keeps whether a frame record is open,
 * and stops at its first fault.
 */
#include "format/event_stream_reader.h"

#include <algorithm>

namespace convrt::format {

namespace {

constexpr const char* kCutPreamble = "the stream ends inside its five-byte preamble";
constexpr const char* kBadPreamble = "the preamble holds a byte other than 0";

}  // namespace

// Markers are tested before event codes. Bytes 32 to 62 open a record after 0 to 30 unchanged
// frames, so 0x22 gives 2; 63 closes it, and an event then needs a new frame marker.
std::optional<StreamItem> begin_item(uint8_t byte, size_t at, bool& in_record) {
  if (byte == kIdleMarker) {
    in_record = false;
    return StreamItem{StreamItem::kIdleMarker, at, kIdleRun};
  }
  if (byte >= kFrameMarker && byte < kIdleMarker) {
    in_record = true;
    return StreamItem{StreamItem::kFrameMarker, at, byte - kFrameMarker};
  }
  const std::optional<EventCode> code = decode_code(byte);
  if (!code || !in_record) {
    return std::nullopt;
  }
  StreamItem item{StreamItem::kEvent, at};
  item.code = *code;
  // A key event is complete here, its state being in the code; the others get their value from
  // `take_operand`.
  if (!code->has_operand()) {
    item.value = code->key_or_period_high;
  }
  return item;
}

void take_operand(StreamItem& item, uint8_t operand) {
  item.operand = operand;
  // Code 0x82 carries high bits 2, so with operand 0xD5 the period is 2 * 256 + 213 = 725.
  item.value = item.code.kind == EventKind::kPeriod ? item.code.key_or_period_high * 256 + operand : operand;
}

std::string misplaced_byte(uint8_t byte) {
  // `begin_item` refuses a byte for two reasons; if it decodes, the missing record must be the
  // cause.
  return decode_code(byte) ? "event code " + std::to_string(byte) + " outside a frame record"
                           : "code byte " + std::to_string(byte) + " never occurs";
}

std::string cut_operand(uint8_t code_byte) {
  return "the stream ends before the operand of code byte " + std::to_string(code_byte);
}

std::optional<uint8_t> EventStreamReader::take() {
  if (ended_) {
    return std::nullopt;
  }
  const uint8_t byte = input_.next();
  // The end shows only after a read has been tried, so the byte just read is dropped.
  if (input_.exhausted()) {
    ended_ = true;
    return std::nullopt;
  }
  return byte;
}

// Call it between items only. `next` takes an operand together with its code, so an operand of 63
// is not counted as a marker.
uint64_t EventStreamReader::skip_idle_markers() {
  uint64_t count = 0;
  while (!ended_ && input_.peek() == kIdleMarker) {
    const uint8_t* const start = input_.cursor();
    const uint8_t* const end = start + input_.buffered();
    const uint8_t* const other = std::find_if(start, end, [](uint8_t byte) { return byte != kIdleMarker; });
    input_.advance(static_cast<size_t>(other - start));
    count += static_cast<uint64_t>(other - start);
  }
  // A call that finds no marker must leave an open record open, or the events after it would be
  // refused.
  if (count > 0) {
    in_record_ = false;
  }
  return count;
}

bool EventStreamReader::read_preamble() {
  for (int i = 0; i < kPreambleSize; ++i) {
    // Taken before the read moves the position, so that a fault names the byte itself.
    const size_t at = offset();
    const std::optional<uint8_t> byte = take();
    if (!byte) {
      fail(kCutPreamble, at);
      return false;
    }
    if (*byte != 0) {
      fail(kBadPreamble, at);
      return false;
    }
  }
  return true;
}

std::optional<StreamItem> EventStreamReader::fail(const std::string& what, size_t at) {
  error_ = what + " at offset " + std::to_string(at);
  // Makes each later `take` return nothing, so the first fault stays in `error_`.
  ended_ = true;
  return std::nullopt;
}

std::optional<StreamItem> EventStreamReader::next() {
  const size_t at = offset();
  const std::optional<uint8_t> byte = take();
  if (!byte) {
    // A plain end leaves `error_` empty, which is how a caller tells it from a fault.
    return std::nullopt;
  }
  std::optional<StreamItem> item = begin_item(*byte, at, in_record_);
  if (!item) {
    return fail(misplaced_byte(*byte), at);
  }
  if (item->kind == StreamItem::kEvent && item->code.has_operand()) {
    const std::optional<uint8_t> operand = take();
    if (!operand) {
      return fail(cut_operand(*byte), at);
    }
    take_operand(*item, *operand);
  }
  return item;
}

bool EventStreamParser::fail(const std::string& what, size_t at) {
  error_ = what + " at offset " + std::to_string(at);
  return false;
}

void EventStreamParser::write(const uint8_t* data, size_t size) {
  // A piece may end anywhere, so all state between bytes is in members; a set `error_` ends this
  // loop and makes later calls do nothing.
  for (size_t i = 0; i < size && error_.empty(); ++i, ++offset_) {
    const uint8_t byte = data[i];
    if (offset_ < kPreambleSize) {
      if (byte != 0) {
        fail(kBadPreamble, offset_);
      }
    } else if (pending_) {
      // Must come before `begin_item`: an operand may equal a marker, such as 32 or 63.
      take_operand(*pending_, byte);
      items_.item(*pending_);
      pending_.reset();
    } else {
      std::optional<StreamItem> item = begin_item(byte, offset_, in_record_);
      if (!item) {
        fail(misplaced_byte(byte), offset_);
      } else if (item->kind == StreamItem::kEvent && item->code.has_operand()) {
        pending_ = item;
        pending_code_ = byte;
      } else {
        items_.item(*item);
      }
    }
  }
}

bool EventStreamParser::finish() {
  if (!error_.empty()) {
    return false;
  }
  if (offset_ < kPreambleSize) {
    return fail(kCutPreamble, offset_);
  }
  if (pending_) {
    // Reports the offset of the code byte, as the reader does, not that of the end.
    return fail(cut_operand(pending_code_), pending_->offset);
  }
  return true;
}

}  // namespace convrt::format
