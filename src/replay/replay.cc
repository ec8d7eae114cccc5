#include "replay/replay.h"

#include <array>
#include <bit>
#include <cstdlib>
#include <optional>

#include "base/error.h"
#include "convert/period_calculator.h"
#include "format/event_codes.h"
#include "format/event_stream_reader.h"
#include "format/ym2612.h"
#include "replay/period_settings.h"
#include "replay/voices.h"

namespace convrt::replay {

namespace {

using format::EventKind;

constexpr int kChannels = format::kConvertedChannels;
constexpr int kMostCandidates = 8;

/// Values to choose from for one kind, best first.
struct Choices {
  int count = 0;
  std::array<uint8_t, kMostCandidates> values{};
  constexpr void add(int value) { values[count++] = static_cast<uint8_t>(value); }
};

/// For each kind and operand, the values whose events carry that operand:
/// those one operator reaches first (the channel can then stay a single
/// operator), then those nearest the middle of the operand's values.
inline constexpr auto kOperandValues = [] {
  std::array<std::array<Choices, 256>, kOperatorKinds> table{};
  for (int kind = 0; kind < kOperatorKinds; ++kind) {
    const EventKind event = format::kOperatorValues[kind];
    // The values of each operand, in order: few, so a bucket each holds them.
    std::array<Choices, 256> by_operand{};
    for (int value = 0; value <= kLargestValue[kind]; ++value) {
      Choices& bucket = by_operand[operand_of(event, value)];
      if (bucket.count < kMostCandidates) {
        bucket.add(value);
      }
    }
    for (int operand = 0; operand < 256; ++operand) {
      const Choices& all = by_operand[operand];
      if (all.count == 0) {
        continue;
      }
      const int twice_middle = all.values[0] + all.values[all.count - 1];
      const auto rank = [&](int value) {
        const int off = 2 * value - twice_middle;  // std::abs is not constexpr before C++23
        return (reachable(event, Voice::kOne, value) ? 0 : 1000) + (off < 0 ? -off : off);
      };
      // A stable selection sort: the tables are small.
      Choices& sorted = table[kind][operand];
      std::array<bool, kMostCandidates> taken{};
      for (int n = 0; n < all.count; ++n) {
        int best = -1;
        for (int i = 0; i < all.count; ++i) {
          if (!taken[i] && (best < 0 || rank(all.values[i]) < rank(all.values[best]))) {
            best = i;
          }
        }
        taken[best] = true;
        sorted.add(all.values[best]);
      }
    }
  }
  return table;
}();

/// The events of one channel in the record being read.
struct Pending {
  unsigned present = 0;                          ///< One bit for each kind.
  std::array<int, format::kEventKinds> value{};  ///< The period, the key state, or the operand.
  std::array<size_t, format::kEventKinds> offset{};
  [[nodiscard]] bool has(EventKind kind) const { return (present >> static_cast<int>(kind) & 1) != 0; }
  [[nodiscard]] int operator[](EventKind kind) const { return value[static_cast<int>(kind)]; }
  [[nodiscard]] size_t at(EventKind kind) const { return offset[static_cast<int>(kind)]; }
};

/// The kinds whose values come from the operators, as bits of `Pending::present`.
constexpr unsigned kOperatorKindBits = [] {
  unsigned bits = 0;
  for (const EventKind kind : format::kOperatorValues) {
    bits |= 1U << static_cast<int>(kind);
  }
  return bits;
}();

/// What the replay last made a channel derive, as the converter last wrote
/// it (but decay2 may be `kDecay2Above`, which it wrote as 44).
struct Channel {
  std::array<int, kOperatorKinds> values{};
  int period = 0;
  bool key = false;
};

/// How a channel plays one frame.
struct Plan {
  Voice voice = Voice::kOne;
  std::array<int, kOperatorKinds> values{};
};

class Replayer {
 public:
  explicit Replayer(base::ByteSource& stream) : reader_(stream) {}

  ReplayResult run(base::ByteSink& out, const Gd3Texts& tags, const ReplayOptions& options) {
    if (!reader_.read_preamble()) {
      throw base::DataError("malformed stream: " + reader_.error());
    }
    set_up_voices();
    for (;;) {
      const std::optional<format::StreamItem> item = reader_.next();
      if (!item) {
        if (!reader_.error().empty()) {
          throw base::DataError("malformed stream: " + reader_.error());
        }
        break;
      }
      switch (item->kind) {
        case format::StreamItem::kIdleMarker:
          // A long silence is taken whole.
          close_record();
          unchanged(format::kIdleRun * (1 + reader_.skip_idle_markers()), item->offset);
          break;
        case format::StreamItem::kFrameMarker:
          close_record();
          unchanged(static_cast<uint64_t>(item->unchanged), item->offset);
          open_record(item->offset);
          break;
        case format::StreamItem::kEvent:
          add_event(*item);
          break;
      }
    }
    close_record();
    if (frames_ == 0) {
      warn(format::kPreambleSize, "the stream is its preamble alone, and every VGM converts to a frame");
    }
    result_.frames = frames_;
    result_.samples = frames_ == 0 ? 0 : (frames_ - 1) * kSamplesPerFrame;
    image_.wait_until(result_.samples + options.tail);
    image_.finish(tags, out);
    return result_;
  }

 private:
  void warn(size_t offset, const std::string& what) {
    if (result_.warning.empty()) {
      result_.warning = "offset " + std::to_string(offset) + ": " + what +
                        ", which no log gives; the rest is replayed as nearly as it can be";
    }
  }

  /// A write the converter will see, made only when it changes the register.
  void set(int port, int reg, int value) {
    int16_t& last = written_[port][reg];
    if (last != value) {
      last = static_cast<int16_t>(value);
      image_.write(port, reg, value);
    }
  }

  /// What the converter never reads and the voices need: multiple 1, no
  /// detune, no LFO, no SSG-EG, both speakers, channel 3 in its normal mode
  /// and the DAC off.
  void set_up_voices() {
    image_.write(0, 0x22, 0);
    image_.write(0, 0x27, 0);
    image_.write(0, 0x2B, 0);
    for (int c = 1; c <= kChannels; ++c) {
      const int port = format::port_of(c);
      const int k = format::channel_in_port(c);
      for (int slot = 0; slot < 16; slot += 4) {
        image_.write(port, 0x30 + slot + k, 0x01);
        image_.write(port, 0x90 + slot + k, 0x00);
      }
      image_.write(port, 0xB4 + k, 0xC0);
    }
  }

  void open_record(size_t offset) {
    record_open_ = true;
    record_offset_ = offset;
    last_event_ = -1;
    for (unsigned left = touched_; left != 0; left &= left - 1) {
      events_[std::countr_zero(left)].present = 0;
    }
    // The first frame writes every channel: its registers are not yet the
    // zeros its values are compared against.
    touched_ = frames_ == 0 ? kAllChannels : 0;
  }

  void add_event(const format::StreamItem& item) {
    const int c = item.code.channel;
    const int kind = static_cast<int>(item.code.kind);
    // The converter writes a record's events in one order, each at most once.
    const int place = (c - 1) * format::kEventKinds + kind;
    if (place <= last_event_) {
      warn(item.offset, "an event out of the converter's order, or given twice in its frame");
    }
    last_event_ = place;
    events_[c].present |= 1U << kind;
    events_[c].value[kind] = item.value;
    events_[c].offset[kind] = item.offset;
    touched_ |= 1U << c;
  }

  /// `count` frames that change nothing, the first of which falls after
  /// the frames so far.
  void unchanged(uint64_t count, size_t offset) {
    if (count == 0) {
      return;
    }
    if (frames_ == 0) {
      warn(offset, "an unchanged first frame");
    }
    // A raw decay2 above 44 would make the frame a changed one.
    image_.wait_until(frames_ * kSamplesPerFrame);
    for (int c = 1; c <= kChannels; ++c) {
      if (channels_[c].values[kind_index(EventKind::kDecay2)] == kDecay2Above) {
        // Every voice reaches 44.
        Plan plan = plan_of(c);
        plan.values[kind_index(EventKind::kDecay2)] = format::kDecay2Limit;
        apply(c, plan);
      }
    }
    frames_ += count;
  }

  /// The plan that keeps channel `c` as it is.
  Plan plan_of(int c) const { return {voices_[c], channels_[c].values}; }

  void close_record() {
    if (!record_open_) {
      return;
    }
    record_open_ = false;
    ++frames_;
    image_.wait_until((frames_ - 1) * kSamplesPerFrame);
    if (touched_ == 0) {
      // Only a raw decay2 above 44 changes a frame without an event: one
      // that is there already, or one raised from 44.
      int c = 1;
      while (c <= kChannels && decay2_of(c) != kDecay2Above) {
        ++c;
      }
      if (c <= kChannels) {
        return;
      }
      c = 1;
      while (c <= kChannels && decay2_of(c) != format::kDecay2Limit) {
        ++c;
      }
      if (c > kChannels) {
        warn(record_offset_, "a frame record without events, and no decay2 of 44 to raise");
      } else {
        apply(c, plan(c, true));
      }
      return;
    }
    // A channel without events keeps its registers: its values stay as they are.
    for (unsigned left = touched_; left != 0; left &= left - 1) {
      const int c = std::countr_zero(left);
      apply_period(c);
      if (!voiced_[c] || has_value_event(c)) {
        apply(c, plan(c, false));
      }
    }
    for (unsigned left = touched_; left != 0; left &= left - 1) {
      apply_key(std::countr_zero(left));
    }
  }

  /// Whether the record has an event of one of channel `c`'s operator values.
  [[nodiscard]] bool has_value_event(int c) const { return (events_[c].present & kOperatorKindBits) != 0; }

  [[nodiscard]] int decay2_of(int c) const { return channels_[c].values[kind_index(EventKind::kDecay2)]; }

  /// The values kind `kind` of channel `c` may take in this record, best
  /// first: an event's operand, or a decay2 of 44 in a changed frame.
  Choices choices(int c, int kind, bool raise) {
    const EventKind event = format::kOperatorValues[kind];
    const int now = channels_[c].values[kind];
    const Pending& pending = events_[c];
    Choices out;
    if (pending.has(event)) {
      // A new value with the operand: one the converter sees change.
      const Choices& with = kOperandValues[kind][pending[event]];
      for (int i = 0; i < with.count; ++i) {
        if (compared(event, with.values[i]) != compared(event, now)) {
          out.add(with.values[i]);
        }
      }
      if (out.count == 0) {
        warn(pending.at(event),
             with.count == 0 ? "an operand no value gives" : "an event that repeats its value");
        out.add(nearest_value(kind, pending[event], now));
      }
    } else if (raise) {
      out.add(kDecay2Above);
    } else {
      // Either counts as unchanged in a changed frame; the one it has first.
      out.add(now);
      out.add(now == kDecay2Above ? format::kDecay2Limit : kDecay2Above);
    }
    return out;
  }

  /// The value whose operand lies nearest `operand`, for an event no value
  /// gives; the present one when it is as near.
  static int nearest_value(int kind, int operand, int now) {
    const EventKind event = format::kOperatorValues[kind];
    int best = now;
    for (int value = 0; value <= kLargestValue[kind]; ++value) {
      if (std::abs(operand_of(event, value) - operand) < std::abs(operand_of(event, best) - operand)) {
        best = value;
      }
    }
    return best;
  }

  /// The fewest operators that give every value the record asks of channel
  /// `c`: the values without events as they are, those with events changed.
  Plan plan(int c, bool raise) {
    const Pending& events = events_[c];
    const std::array<int, kOperatorKinds>& now = channels_[c].values;
    std::array<Choices, kOperatorKinds> all;
    unsigned open = 0;  // the kinds with a choice, one bit each
    unsigned voices = (1U << kVoices) - 1;
    for (int kind = 0; kind < kOperatorKinds; ++kind) {
      const EventKind event = format::kOperatorValues[kind];
      const bool held_limit =
          event == EventKind::kDecay2 && compared(event, now[kind]) == format::kDecay2Limit;
      if (!events.has(event) && !held_limit) {
        voices &= kReachingVoices[kind][now[kind]];
        continue;
      }
      open |= 1U << kind;
      all[kind] = choices(c, kind, raise);
      unsigned reaching = 0;
      for (int i = 0; i < all[kind].count; ++i) {
        reaching |= kReachingVoices[kind][all[kind].values[i]];
      }
      voices &= reaching;
    }
    Plan plan{Voice::kFour, now};
    if (voices == 0) {
      // Values no operators give (a sustain or release of 0): the nearest
      // that four operators do.
      warn(record_offset_, "a value no operators give");
      for (int kind = 0; kind < kOperatorKinds; ++kind) {
        int value = (open >> kind & 1) != 0 ? all[kind].values[0] : now[kind];
        while (value < kLargestValue[kind] &&
               !reachable(format::kOperatorValues[kind], Voice::kFour, value)) {
          ++value;
        }
        plan.values[kind] = value;
      }
      return plan;
    }
    const int voice = std::countr_zero(voices);
    plan.voice = kAllVoices[voice];
    for (int kind = 0; kind < kOperatorKinds; ++kind) {
      if ((open >> kind & 1) != 0) {
        int i = 0;
        while ((kReachingVoices[kind][all[kind].values[i]] >> voice & 1) == 0) {
          ++i;
        }
        plan.values[kind] = all[kind].values[i];
      }
    }
    return plan;
  }

  /// Writes the registers that make channel `c` derive `plan`'s values:
  /// those of the values that change, or all of them for another voice.
  void apply(int c, const Plan& plan) {
    const int port = format::port_of(c);
    const int k = format::channel_in_port(c);
    const auto voice = static_cast<int>(plan.voice);
    const bool same_voice = voiced_[c] && plan.voice == voices_[c];
    if (!same_voice) {
      set(port, 0xB0 + k, kVoiceAlgorithms[voice]);
    }
    const std::array<int, kOperatorKinds>& now = channels_[c].values;
    std::array<bool, kOperatorKinds> changed{};
    std::array<const std::array<uint8_t, 4>*, kOperatorKinds> fields{};
    for (int kind = 0; kind < kOperatorKinds; ++kind) {
      changed[kind] = !same_voice || plan.values[kind] != now[kind];
      fields[kind] = &kOperatorFields[kind][voice][plan.values[kind]];
    }
    const auto changes = [&changed](EventKind kind) { return changed[kind_index(kind)]; };
    const auto slots_of = [&fields](EventKind kind) -> const std::array<uint8_t, 4>& {
      return *fields[kind_index(kind)];
    };
    constexpr std::array<std::pair<EventKind, int>, 4> kRates = {{{EventKind::kLevel, 0x40},
                                                                  {EventKind::kAttack, 0x50},
                                                                  {EventKind::kDecay1, 0x60},
                                                                  {EventKind::kDecay2, 0x70}}};
    for (const auto& [kind, group] : kRates) {
      if (!changes(kind)) {
        continue;
      }
      const std::array<uint8_t, 4>& slots = slots_of(kind);
      for (int slot = 0; slot < 4; ++slot) {
        if (kVoiceSlots[voice][slot]) {
          set(port, group + 4 * slot + k, kind == EventKind::kLevel ? 127 - slots[slot] : slots[slot]);
        } else if (kind == EventKind::kLevel) {
          set(port, group + 4 * slot + k, 0x7F);  // silent
        }
      }
    }
    if (changes(EventKind::kSustain) || changes(EventKind::kRelease)) {
      const std::array<uint8_t, 4>& sustain = slots_of(EventKind::kSustain);
      const std::array<uint8_t, 4>& release = slots_of(EventKind::kRelease);
      for (int slot = 0; slot < 4; ++slot) {
        if (kVoiceSlots[voice][slot]) {
          set(port, 0x80 + 4 * slot + k, sustain[slot] << 4 | release[slot]);
        }
      }
    }
    voices_[c] = plan.voice;
    voiced_[c] = true;
    channels_[c].values = plan.values;
  }

  void apply_period(int c) {
    const Pending& events = events_[c];
    if (!events.has(EventKind::kPeriod)) {
      return;
    }
    int period = events[EventKind::kPeriod];
    const int last = channels_[c].period;
    if (convert::PeriodCalculator::smooth(period, last) == last) {
      warn(events.at(EventKind::kPeriod), "a period within 4 of the last, which the converter holds");
    }
    if (!kPeriodSettings[period].exists()) {
      warn(events.at(EventKind::kPeriod), "a period the formula never gives");
      int nearest = 0;
      for (int p = 0; p < kPeriods; ++p) {
        if (kPeriodSettings[p].exists() && std::abs(p - period) < std::abs(nearest - period)) {
          nearest = p;
        }
      }
      period = nearest;
    }
    const PeriodSetting setting = kPeriodSettings[period];
    const int port = format::port_of(c);
    const int k = format::channel_in_port(c);
    // The chip takes the block and high bits when the low byte is written.
    const int high = setting.block << 3 | setting.fnum >> 8;
    const int low = setting.fnum & 0xFF;
    if (written_[port][0xA4 + k] != high || written_[port][0xA0 + k] != low) {
      written_[port][0xA4 + k] = static_cast<int16_t>(high);
      written_[port][0xA0 + k] = static_cast<int16_t>(low);
      image_.write(port, 0xA4 + k, high);
      image_.write(port, 0xA0 + k, low);
    }
    channels_[c].period = events[EventKind::kPeriod];
  }

  void apply_key(int c) {
    const Pending& events = events_[c];
    if (!events.has(EventKind::kKey)) {
      return;
    }
    const int field = c <= 3 ? c - 1 : c;
    Channel& channel = channels_[c];
    if (events[EventKind::kKey] == 0) {
      if (!channel.key) {
        warn(events.at(EventKind::kKey), "a key-off of a channel that is off");
      }
      image_.write(0, format::kKeyRegister, field);
    } else {
      // Struck again: a key-off first, which the key-on after it hides.
      if (channel.key) {
        image_.write(0, format::kKeyRegister, field);
      }
      image_.write(0, format::kKeyRegister, 0xF0 | field);
    }
    channel.key = events[EventKind::kKey] != 0;
  }

  format::EventStreamReader reader_;
  VgmImage image_;
  ReplayResult result_;
  std::array<std::array<int16_t, 256>, 2> written_{};  ///< As the converter's banks hold them.
  std::array<Channel, kChannels + 1> channels_{};
  std::array<Voice, kChannels + 1> voices_{};
  /// Whether the channel's registers were written: before, they derive
  /// values of their own, not the zeros the first frame compares against.
  std::array<bool, kChannels + 1> voiced_{};
  std::array<Pending, kChannels + 1> events_{};
  /// Which channels have events in the record; at the first, all need their registers.
  static constexpr unsigned kAllChannels = 0x3E;  ///< Bits 1 to 5.
  unsigned touched_ = kAllChannels;
  bool record_open_ = false;
  size_t record_offset_ = 0;
  int last_event_ = -1;
  uint64_t frames_ = 0;
};

}  // namespace

ReplayResult replay_stream(base::ByteSource& stream, base::ByteSink& vgm, const Gd3Texts& tags,
                           const ReplayOptions& options) {
  return Replayer(stream).run(vgm, tags, options);
}

}  // namespace convrt::replay
