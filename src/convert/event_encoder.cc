/*
 * Compares the current values and key of each converted channel with those last written, and turns
 * the differences into one frame record. encode gathers the differing kinds in a StaleSet, then
 * either counts an unchanged frame or has write_record emit a marker and the events. Writing an
 * event also copies its value into the previous state, so that the next frame is compared with
 * what was written.
 */
#include "convert/event_encoder.h"

#include "base/byte_writer.h"
#include "format/event_codes.h"

namespace convrt::convert {

void EventEncoder::encode(ConverterState& state, base::ByteWriter& output) {
  bool changed = false;
  StaleSet events;
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    ChannelParams& current = state.current[c];
    const ChannelParams& previous = state.previous[c];
    uint32_t differs = 0;
    for (int kind = 0; kind < format::kEventKinds - 1; ++kind) {
      differs |= uint32_t{current.*kValueFields[kind] != previous.*kValueFields[kind]} << kind;
    }
    differs |= uint32_t{state.key[c] != state.key_previous[c]} << static_cast<int>(format::EventKind::kKey);
    changed |= differs != 0;
    // The change test sees decay2 as extracted; the event and the copy see
    // it limited.
    if (current.decay2 > format::kDecay2Limit) {
      current.decay2 = format::kDecay2Limit;
      differs &= ~(1U << static_cast<int>(format::EventKind::kDecay2));
      differs |= uint32_t{current.decay2 != previous.decay2} << static_cast<int>(format::EventKind::kDecay2);
    }
    events |= StaleSet::of_values(c, differs);
  }
  // Tests changed, not whether events is empty: a decay2 of 50 with the limit of 44 already
  // written leaves no event, yet the frame still gets a marker.
  if (!changed) {
    count_unchanged(state, output);
    return;
  }
  write_record(state, output, events);
}

void EventEncoder::write_record(ConverterState& state, base::ByteWriter& output, StaleSet events) {
  uint8_t* out = output.claim(kMaxFrameBytes);
  *out++ = static_cast<uint8_t>(format::kFrameMarker + state.idle_frames);
  state.idle_frames = 0;
  events.for_each([&](int c, format::EventKind kind) {
    if (kind == format::EventKind::kKey) {
      *out++ = format::key_code(c, state.key[c]);
      state.key_previous[c] = state.key[c];
      return;
    }
    const int field = static_cast<int>(kind);
    const int16_t value = state.current[c].*kValueFields[field];
    // Keeps the value, not its operand: an attack going from 3 to 5 still writes an event, though
    // both have operand 2.
    state.previous[c].*kValueFields[field] = value;
    out[0] = kind == format::EventKind::kPeriod ? format::period_code(c, value) : format::value_code(kind, c);
    out[1] = kOperands[field][value & 0xFF];
    out += 2;
  });
  output.commit(out);
}

}  // namespace convrt::convert
