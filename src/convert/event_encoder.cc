#include "convert/event_encoder.h"

#include <algorithm>
#include <bit>

#include "convert/event_format.h"

namespace convrt {

namespace {

/// Writes the event of one value if it differs from the one last written.
void put_value(ByteWriter& output, EventKind kind, int c, int16_t value, int16_t previous) {
  if (value != previous) {
    output.put_unchecked(value_code(kind, c));
    output.put_unchecked(operand(kind, value));
  }
}

}  // namespace

void EventEncoder::count_unchanged(ConverterState& state, ByteWriter& output) {
  if (++state.idle_frames == kIdleRun) {
    output.put(kIdleMarker);
    state.idle_frames = 0;
  }
}

void EventEncoder::encode(ConverterState& state, ByteWriter& output, uint32_t channels) {
  // The record is written as the channels are compared, in one pass, and
  // taken back if the frame turns out unchanged. Only what differs is copied
  // to the last written values: copying the rest would change nothing, and
  // an unchanged frame has nothing that differs.
  output.reserve(kMaxFrameBytes);
  const size_t start = output.buffered();
  output.put_unchecked(static_cast<uint8_t>(kFrameMarker + state.idle_frames));
  bool changed = false;
  for (uint32_t left = channels; left != 0; left &= left - 1) {
    const int c = std::countr_zero(left) + 1;
    ChannelParams& now = state.current[c];
    const ChannelParams& last = state.previous[c];
    // The change test sees decay2 as extracted, so one above the limit makes
    // the frame changed even when its limited event is not written.
    if (now != last) {
      changed = true;
      if (now.period != last.period) {
        output.put_unchecked(period_code(c, now.period));
        output.put_unchecked(operand(EventKind::kPeriod, now.period));
      }
      put_value(output, EventKind::kLevel, c, now.level, last.level);
      put_value(output, EventKind::kAttack, c, now.attack, last.attack);
      put_value(output, EventKind::kDecay1, c, now.decay1, last.decay1);
      now.decay2 = std::min<int16_t>(now.decay2, kDecay2Limit);
      put_value(output, EventKind::kDecay2, c, now.decay2, last.decay2);
      put_value(output, EventKind::kSustain, c, now.sustain, last.sustain);
      put_value(output, EventKind::kRelease, c, now.release, last.release);
      state.previous[c] = now;
    }
    if (state.key[c] != state.key_previous[c]) {
      changed = true;
      output.put_unchecked(key_code(c, state.key[c]));
      state.key_previous[c] = state.key[c];
    }
  }
  if (!changed) {
    output.take_back_to(start);
    count_unchanged(state, output);
    return;
  }
  state.idle_frames = 0;
}

}  // namespace convrt
