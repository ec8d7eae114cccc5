#ifndef CONVRT_REPLAY_VOICES_H_
#define CONVRT_REPLAY_VOICES_H_

#include <algorithm>
#include <array>
#include <cstdint>

#include "format/event_codes.h"

namespace convrt::replay {

/// The voices a channel plays with: operators that all sound the channel's
/// tone and modulate nothing. One operator (algorithm 0, slot +12 alone
/// heard), three (algorithm 5, slot +0 silent) or four (algorithm 7); the
/// converter averages the operators it combines, so more operators reach
/// more values.
enum class Voice : uint8_t { kOne, kThree, kFour };
inline constexpr int kVoices = 3;
inline constexpr std::array<Voice, kVoices> kAllVoices = {Voice::kOne, Voice::kThree, Voice::kFour};
inline constexpr std::array<int, kVoices> kVoiceAlgorithms = {0, 5, 7};
inline constexpr std::array<int, kVoices> kVoiceOperators = {1, 3, 4};
/// Which of the slots +0, +4, +8, +12 each voice sounds.
inline constexpr std::array<std::array<bool, 4>, kVoices> kVoiceSlots = {{
    {false, false, false, true},
    {false, true, true, true},
    {true, true, true, true},
}};

/// The six values a channel's operators give, indexed from 0 in the order of
/// `format::kOperatorValues`.
inline constexpr int kOperatorKinds = 6;
constexpr int kind_index(format::EventKind kind) { return static_cast<int>(kind) - 1; }

/// The values each kind takes here: level, attack, decay1 and release up to
/// 31, sustain up to 127; decay2 up to 44 and `kDecay2Above` for any raw
/// value above 44, which the converter limits to 44 but counts as changed.
inline constexpr int kDecay2Above = format::kDecay2Limit + 1;
inline constexpr std::array<int, kOperatorKinds> kLargestValue = {31, 31, 31, kDecay2Above, 127, 31};
inline constexpr int kValueRange = 128;

/// The value a kind compares as: decay2 limited to 44.
constexpr int compared(format::EventKind kind, int value) {
  return kind == format::EventKind::kDecay2 ? std::min(value, int{format::kDecay2Limit}) : value;
}

/// The operand of a kind's event for a value of this domain.
constexpr int operand_of(format::EventKind kind, int value) {
  return format::operand(kind, compared(kind, value));
}

namespace voices {

/// The largest field of one operator: the inverted total level, a rate, the
/// sustain level's or the release rate's nibble. Slot +12's second decay
/// register is taken whole by the converter, so it reaches 255.
constexpr int largest_field(format::EventKind kind, int slot) {
  switch (kind) {
    case format::EventKind::kLevel:
      return 127;
    case format::EventKind::kSustain:
    case format::EventKind::kRelease:
      return 15;
    case format::EventKind::kDecay2:
      return slot == 3 ? 255 : 31;
    default:
      return 31;
  }
}

constexpr int largest_sum(format::EventKind kind, int operators) {
  int sum = 0;
  for (int slot = 4 - operators; slot < 4; ++slot) {
    sum += largest_field(kind, slot);
  }
  return sum;
}

/// The value `operators` operators whose fields add up to `sum` give: the
/// converter's means, with the sustain level counted in steps of 16.
constexpr int value_of_sum(format::EventKind kind, int operators, int sum) {
  switch (kind) {
    case format::EventKind::kLevel:
      return sum / (4 * operators);
    case format::EventKind::kSustain:
      return 127 - 16 * sum / (2 * operators);
    case format::EventKind::kRelease:
      return 2 * sum / operators + 1;
    case format::EventKind::kDecay2:
      return std::min(sum / operators, kDecay2Above);
    default:
      return sum / operators;
  }
}

}  // namespace voices

/// For each kind, voice and value, the sum of the operators' fields that
/// gives it, or -1 where the voice cannot: the smallest such sum (so a level
/// of 0 is silent), but for a decay2 above 44 the largest, whose five low
/// bits the chip plays as its fastest rate.
inline constexpr auto kFieldSums = [] {
  std::array<std::array<std::array<int16_t, kValueRange>, kVoices>, kOperatorKinds> sums{};
  for (int kind = 0; kind < kOperatorKinds; ++kind) {
    const format::EventKind event = format::kOperatorValues[kind];
    for (int voice = 0; voice < kVoices; ++voice) {
      std::array<int16_t, kValueRange>& of = sums[kind][voice];
      of.fill(-1);
      const int operators = kVoiceOperators[voice];
      for (int sum = 0; sum <= voices::largest_sum(event, operators); ++sum) {
        const int value = voices::value_of_sum(event, operators, sum);
        if (of[value] < 0 || value == kDecay2Above) {
          of[value] = static_cast<int16_t>(sum);
        }
      }
    }
  }
  return sums;
}();

constexpr bool reachable(format::EventKind kind, Voice voice, int value) {
  return value >= 0 && value < kValueRange &&
         kFieldSums[kind_index(kind)][static_cast<int>(voice)][value] >= 0;
}

/// The fields of the four slots (+0, +4, +8, +12) that give `value` in
/// `voice`, spread as evenly as the fields allow; slots the voice does not
/// sound get 0. `value` must be reachable.
constexpr std::array<int, 4> operator_fields(format::EventKind kind, Voice voice, int value) {
  const int sum = kFieldSums[kind_index(kind)][static_cast<int>(voice)][value];
  const int operators = kVoiceOperators[static_cast<int>(voice)];
  std::array<int, 4> fields{};
  for (int slot = 4 - operators, i = 0; slot < 4; ++slot, ++i) {
    fields[slot] = sum / operators + (i < sum % operators ? 1 : 0);
  }
  // Only slot +12's second decay may pass 31: the others hand it their excess.
  for (int slot = 0; slot < 3; ++slot) {
    const int excess = std::max(0, fields[slot] - voices::largest_field(kind, slot));
    fields[slot] -= excess;
    fields[3] += excess;
  }
  return fields;
}

/// For each kind and value, the voices that reach it, one bit each (bit 0
/// one operator, bit 1 three, bit 2 four).
inline constexpr auto kReachingVoices = [] {
  std::array<std::array<uint8_t, kValueRange>, kOperatorKinds> voices{};
  for (int kind = 0; kind < kOperatorKinds; ++kind) {
    for (int value = 0; value < kValueRange; ++value) {
      for (int voice = 0; voice < kVoices; ++voice) {
        if (kFieldSums[kind][voice][value] >= 0) {
          voices[kind][value] |= static_cast<uint8_t>(1 << voice);
        }
      }
    }
  }
  return voices;
}();

/// `operator_fields` of every kind, voice and value, looked up.
inline constexpr auto kOperatorFields = [] {
  std::array<std::array<std::array<std::array<uint8_t, 4>, kValueRange>, kVoices>, kOperatorKinds> table{};
  for (int kind = 0; kind < kOperatorKinds; ++kind) {
    for (int voice = 0; voice < kVoices; ++voice) {
      for (int value = 0; value < kValueRange; ++value) {
        if (kFieldSums[kind][voice][value] >= 0) {
          const std::array<int, 4> fields =
              operator_fields(format::kOperatorValues[kind], kAllVoices[voice], value);
          for (int slot = 0; slot < 4; ++slot) {
            table[kind][voice][value][slot] = static_cast<uint8_t>(fields[slot]);
          }
        }
      }
    }
  }
  return table;
}();

}  // namespace convrt::replay

#endif  // CONVRT_REPLAY_VOICES_H_
