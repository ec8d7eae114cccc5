#include "convert/event_encoder.h"

#include <algorithm>

#include "convert/event_format.h"

namespace convrt {

bool EventEncoder::changed(const ConverterState& state) {
  for (int c = 1; c <= kConvertedChannels; ++c) {
    if (state.current[c] != state.previous[c] || state.key[c] != state.key_previous[c]) {
      return true;
    }
  }
  return false;
}

namespace {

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

void EventEncoder::encode(ConverterState& state, ByteWriter& output) {
  if (!changed(state)) {
    count_unchanged(state, output);
    return;
  }
  output.reserve(kMaxFrameBytes);
  output.put_unchecked(static_cast<uint8_t>(kFrameMarker + state.idle_frames));
  state.idle_frames = 0;
  for (int c = 1; c <= kConvertedChannels; ++c) {
    ChannelParams& now = state.current[c];
    const ChannelParams& last = state.previous[c];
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
    if (state.key[c] != state.key_previous[c]) {
      output.put_unchecked(key_code(c, state.key[c]));
    }
  }
  for (int c = 1; c <= kConvertedChannels; ++c) {
    state.previous[c] = state.current[c];
    state.key_previous[c] = state.key[c];
  }
}

}  // namespace convrt
