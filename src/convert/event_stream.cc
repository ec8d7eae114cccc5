/*
 * Reads an event stream into markers and events, checking its grammar on the way. read_preamble
 * has to come first, since next would take the zeros for code bytes; each call of next then
 * returns at most one item. in_record_ carries over between calls, and an empty result means
 * either the end of the stream or a failure, which also sets error_.
 */
#include "convert/event_stream.h"

namespace convrt {

bool EventStreamReader::read_preamble() {
  for (int i = 0; i < kPreambleSize; ++i) {
    if (position_ >= stream_.size()) {
      fail("the stream ends inside its five-byte preamble", position_);
      return false;
    }
    if (stream_[position_] != 0) {
      fail("the preamble holds a byte other than 0", position_);
      return false;
    }
    ++position_;
  }
  return true;
}

std::optional<StreamItem> EventStreamReader::fail(const std::string& what, size_t at) {
  error_ = what + " at offset " + std::to_string(at);
  // Jumping to the end makes later calls of next return nothing, so the first error stays in
  // place.
  position_ = stream_.size();
  return std::nullopt;
}

std::optional<StreamItem> EventStreamReader::next() {
  if (position_ >= stream_.size()) {
    return std::nullopt;
  }
  const size_t at = position_;
  const uint8_t byte = stream_[position_++];
  if (byte == kIdleMarker) {
    // An event after an idle marker is refused until a new frame marker opens a record.
    in_record_ = false;
    return StreamItem{StreamItem::kIdleMarker, at, kIdleRun};
  }
  if (byte >= kFrameMarker && byte < kIdleMarker) {
    in_record_ = true;
    return StreamItem{StreamItem::kFrameMarker, at, byte - kFrameMarker};
  }
  const std::optional<EventCode> code = decode_code(byte);
  if (!code) {
    return fail("code byte " + std::to_string(byte) + " never occurs", at);
  }
  if (!in_record_) {
    return fail("an event outside a frame record", at);
  }
  StreamItem item{StreamItem::kEvent, at};
  item.code = *code;
  if (!code->has_operand()) {
    item.value = code->key_or_period_high;
    return item;
  }
  if (position_ >= stream_.size()) {
    return fail("the stream ends before the operand of code byte " + std::to_string(byte), at);
  }
  item.operand = stream_[position_++];
  // High part 2 and operand 213 give period 725.
  item.value = code->kind == EventKind::kPeriod ? code->key_or_period_high * 256 + item.operand : item.operand;
  return item;
}

}  // namespace convrt
