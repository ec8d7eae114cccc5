#ifndef CONVRT_FORMAT_EVENT_CODES_H_
#define CONVRT_FORMAT_EVENT_CODES_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/rounding.h"

namespace convrt::format {

/// The output stream: a preamble of zero bytes, then frame records (a frame
/// marker and the events of the values that changed) and idle markers.
/// The stream describes channels 1 to 5; channel 6 is never written.
inline constexpr int kConvertedChannels = 5;
inline constexpr int kPreambleSize = 5;
inline constexpr uint8_t kIdleMarker = 63;  ///< 31 frames in which nothing changed.
inline constexpr int kIdleRun = 31;
inline constexpr uint8_t kFrameMarker = 32;  ///< 32 + n: a record after n unchanged frames.
inline constexpr int kDecay2Limit = 44;

/// What an event sets, in the order the events of one channel are written.
enum class EventKind : uint8_t { kPeriod, kLevel, kAttack, kDecay1, kDecay2, kSustain, kRelease, kKey };
inline constexpr int kEventKinds = 8;

/// The six values that come from a channel's operators.
inline constexpr std::array<EventKind, 6> kOperatorValues = {EventKind::kLevel,   EventKind::kAttack,
                                                             EventKind::kDecay1,  EventKind::kDecay2,
                                                             EventKind::kSustain, EventKind::kRelease};

inline constexpr std::array<std::string_view, kEventKinds> kEventNames = {
    "period", "level", "attack", "decay1", "decay2", "sustain", "release", "key"};

/// Code bytes of the six value events whose code names only the kind and the
/// channel (level to release): channel c has the code base + c − 1. Period
/// and key codes carry more, and have their own functions below.
inline constexpr std::array<uint8_t, kEventKinds> kValueCodeBase = {0, 0, 5, 10, 15, 20, 25, 0};

/// A period event's code is 124 + 4c + (period bits 8 and 9); the operand
/// holds the low eight bits.
constexpr uint8_t period_code(int c, int period) { return static_cast<uint8_t>(124 + 4 * c + (period >> 8)); }
/// A key event has no operand: 62 + 2c, plus 1 for key on.
constexpr uint8_t key_code(int c, int key) { return static_cast<uint8_t>(62 + 2 * c + key); }
constexpr uint8_t value_code(EventKind kind, int c) {
  return static_cast<uint8_t>(kValueCodeBase[static_cast<int>(kind)] + c - 1);
}

/// The operand byte of a value event (`decay2` already limited to 44).
constexpr uint8_t operand(EventKind kind, int value) {
  switch (kind) {
    case EventKind::kPeriod:
      return static_cast<uint8_t>(value & 0xFF);
    case EventKind::kLevel:
      return static_cast<uint8_t>(value);
    case EventKind::kAttack:
      return static_cast<uint8_t>(base::round_half_even({value, 2}));
    case EventKind::kDecay1:
      return static_cast<uint8_t>(base::round_half_even({int64_t{value} * value, 4}));
    case EventKind::kDecay2:
      return static_cast<uint8_t>(base::round_half_even({int64_t{value} * value, 8}));
    case EventKind::kSustain:
      return static_cast<uint8_t>(base::round_half_even({value, 4}));
    case EventKind::kRelease:
      return static_cast<uint8_t>(value * 8);
    case EventKind::kKey:
      break;
  }
  return 0;
}

/// One code byte read back: which channel and kind, and for a key event its
/// state. Frame and idle markers and the code bytes that never occur give
/// nothing.
struct EventCode {
  int channel;
  EventKind kind;
  int key_or_period_high;  ///< The key state, or bits 8 and 9 of a period.
  [[nodiscard]] bool has_operand() const { return kind != EventKind::kKey; }
};

constexpr std::optional<EventCode> decode_code(uint8_t code) {
  if (code < 30) {
    const int group = code / 5;
    return EventCode{code % 5 + 1, static_cast<EventKind>(group + 1), 0};
  }
  if (code >= 64 && code <= 73) {
    return EventCode{(code - 62) / 2, EventKind::kKey, code & 1};
  }
  if (code >= 128 && code <= 147) {
    return EventCode{(code - 124) / 4, EventKind::kPeriod, code & 3};
  }
  return std::nullopt;
}

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_EVENT_CODES_H_
