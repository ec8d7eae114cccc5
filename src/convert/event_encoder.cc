#include "convert/event_encoder.h"

#include <algorithm>
#include <bit>

#include "convert/event_format.h"

namespace convrt {

void EventEncoder::encode(ConverterState& state, ByteWriter& output, StaleSet stale) {
  // The record is written as the values are compared, in one pass, and taken
  // back if the frame turns out unchanged. Only what differs is copied to the
  // last written values: copying the rest would change nothing, and an
  // unchanged frame has nothing that differs.
  output.reserve(kMaxFrameBytes);
  const size_t start = output.buffered();
  output.put_unchecked(static_cast<uint8_t>(kFrameMarker + state.idle_frames));
  bool changed = false;
  stale.for_each([&](int c, EventKind kind) {
    if (kind == EventKind::kKey) {
      if (state.key[c] != state.key_previous[c]) {
        changed = true;
        output.put_unchecked(key_code(c, state.key[c]));
        state.key_previous[c] = state.key[c];
      }
      return;
    }
    int16_t& now = state.current[c].*kValueFields[static_cast<int>(kind)];
    int16_t& last = state.previous[c].*kValueFields[static_cast<int>(kind)];
    if (now == last) {
      return;
    }
    changed = true;
    if (kind == EventKind::kDecay2) {
      // The change test sees decay2 as extracted, so one above the limit
      // makes the frame changed even when its limited event is not written.
      now = std::min<int16_t>(now, kDecay2Limit);
      if (now == last) {
        return;
      }
    }
    output.put_unchecked(kind == EventKind::kPeriod ? period_code(c, now) : value_code(kind, c));
    output.put_unchecked(operand(kind, now));
    last = now;
  });
  if (!changed) {
    output.take_back_to(start);
    count_unchanged(state, output);
    return;
  }
  state.idle_frames = 0;
}

}  // namespace convrt
