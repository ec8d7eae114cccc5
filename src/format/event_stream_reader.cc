#include "format/event_stream_reader.h"

#include <algorithm>

namespace convrt::format {

std::optional<uint8_t> EventStreamReader::take() {
  if (ended_) {
    return std::nullopt;
  }
  const uint8_t byte = input_.next();
  if (input_.exhausted()) {
    ended_ = true;
    return std::nullopt;
  }
  return byte;
}

uint64_t EventStreamReader::skip_idle_markers() {
  uint64_t count = 0;
  while (!ended_ && input_.peek() == kIdleMarker) {
    const uint8_t* const start = input_.cursor();
    const uint8_t* const end = start + input_.buffered();
    const uint8_t* const other = std::find_if(start, end, [](uint8_t byte) { return byte != kIdleMarker; });
    input_.advance(static_cast<size_t>(other - start));
    count += static_cast<uint64_t>(other - start);
  }
  if (count > 0) {
    in_record_ = false;
  }
  return count;
}

bool EventStreamReader::read_preamble() {
  for (int i = 0; i < kPreambleSize; ++i) {
    const size_t at = offset();
    const std::optional<uint8_t> byte = take();
    if (!byte) {
      fail("the stream ends inside its five-byte preamble", at);
      return false;
    }
    if (*byte != 0) {
      fail("the preamble holds a byte other than 0", at);
      return false;
    }
  }
  return true;
}

std::optional<StreamItem> EventStreamReader::fail(const std::string& what, size_t at) {
  error_ = what + " at offset " + std::to_string(at);
  ended_ = true;
  return std::nullopt;
}

std::optional<StreamItem> EventStreamReader::next() {
  const size_t at = offset();
  const std::optional<uint8_t> byte = take();
  if (!byte) {
    return std::nullopt;
  }
  if (*byte == kIdleMarker) {
    in_record_ = false;
    return StreamItem{StreamItem::kIdleMarker, at, kIdleRun};
  }
  if (*byte >= kFrameMarker && *byte < kIdleMarker) {
    in_record_ = true;
    return StreamItem{StreamItem::kFrameMarker, at, *byte - kFrameMarker};
  }
  const std::optional<EventCode> code = decode_code(*byte);
  if (!code) {
    return fail("code byte " + std::to_string(*byte) + " never occurs", at);
  }
  if (!in_record_) {
    return fail("event code " + std::to_string(*byte) + " outside a frame record", at);
  }
  StreamItem item{StreamItem::kEvent, at};
  item.code = *code;
  if (!code->has_operand()) {
    item.value = code->key_or_period_high;
    return item;
  }
  const std::optional<uint8_t> operand = take();
  if (!operand) {
    return fail("the stream ends before the operand of code byte " + std::to_string(*byte), at);
  }
  item.operand = *operand;
  item.value =
      code->kind == EventKind::kPeriod ? code->key_or_period_high * 256 + item.operand : item.operand;
  return item;
}

}  // namespace convrt::format
