#include "support/reference_conversion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

#include "convert/converter_state.h"

namespace convrt::testing {
namespace {

// The two real-to-integer conversions, on doubles: every numerator is a small
// non-negative integer, so double quotients are exact enough for both.
int32_t floor_int(double x) { return static_cast<int32_t>(std::floor(x)); }

int32_t round_half_even(double x) {
  const double below = std::floor(x);
  const double fraction = x - below;
  if (fraction < 0.5) return static_cast<int32_t>(below);
  if (fraction > 0.5) return static_cast<int32_t>(below) + 1;
  // Exactly halfway: take whichever neighbour is even.
  const bool below_is_even = std::floor(below / 2.0) * 2.0 == below;
  return static_cast<int32_t>(below_is_even ? below : below + 1.0);
}

// Thrown by a read that the caller asked to fail; ends the run where it stands.
struct ReadFailed {};

// The registers of one operator slot of one channel, as the frame step sees them.
struct Operator {
  int tl;   // inverted total level, 0 (silent) to 127 (loudest)
  int ar;   // attack rate
  int d1r;  // first decay rate
  int d2r;  // second decay rate
  int sl;   // sustain level, left in the upper nibble
  int rr;   // release rate
};

class ReferenceRun {
 public:
  ReferenceRun(std::span<const uint8_t> log, size_t failing_read) : log_(log), failing_read_(failing_read) {}

  void run() {
    // The preamble goes out before the first byte of the log is read.
    for (int i = 0; i < 5; ++i) emit(0);
    decode();
  }

  const std::vector<uint8_t>& output() const { return output_; }
  const convert::ConverterState& state() const { return state_; }

 private:
  // One read: the next byte of the log, or 0 at and past its end (which marks
  // the log exhausted).
  uint8_t read_byte() {
    if (reads_made_ == failing_read_) throw ReadFailed{};
    const size_t index = reads_made_++;
    if (index < log_.size()) return log_[index];
    exhausted_ = true;
    return 0;
  }

  void emit(int byte) { output_.push_back(static_cast<uint8_t>(byte)); }

  void decode() {
    uint8_t command = read_byte();
    if (command == 'G') {
      // A 256-byte header: skip the rest of it unread.
      for (int i = 0; i < 255; ++i) read_byte();
      command = read_byte();
    }
    for (;;) {
      switch (command) {
        case 0:
          frame_step();
          break;
        case 1:
        case 2: {
          const uint8_t reg = read_byte();
          const uint8_t value = read_byte();
          convert::RegisterBank& bank = command == 1 ? state_.bank0 : state_.bank1;
          bank[reg] = value;
          // The key is always decoded from the port-0 copy of the key register.
          if (reg == 0x28) decode_key();
          break;
        }
        case 3:
          read_byte();  // square-wave generator value, not converted
          break;
        default:
          break;  // not a command: the byte stands alone
      }
      // Only tested between commands: the byte read after the last one is a 0
      // and so gives the final, implicit frame end.
      if (exhausted_) return;
      command = read_byte();
    }
  }

  void decode_key() {
    const int value = state_.bank0[0x28];
    const int field = value & 7;
    if (field == 7) return;
    const int c = field < 4 ? field + 1 : field;
    if ((value & 0xF0) != 0) {
      state_.key_previous[c] = 0;  // forces a key-on event even when already on
      state_.key[c] = 1;
    } else {
      state_.key[c] = 0;
    }
  }

  void frame_step() {
    extract();
    compute_periods();
    encode();
  }

  static convert::RegisterBank& bank_for(convert::ConverterState& state, int c) {
    return c <= 3 ? state.bank0 : state.bank1;
  }
  static int port_channel(int c) { return c <= 3 ? c - 1 : c - 4; }

  void extract() {
    int tl[format::kConvertedChannels + 1][4];  // by slot offset / 4
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      const convert::RegisterBank& bank = bank_for(state_, c);
      const int k = port_channel(c);
      state_.scratch[c].algorithm = static_cast<int16_t>(bank[0xB0 + k] & 7);
      for (int s = 0; s <= 12; s += 4) tl[c][s / 4] = 127 - (bank[0x40 + s + k] & 0x7F);
    }

    // The rate registers are masked in place, in both ports; the second decay
    // rate of slot +12 (0x7C to 0x7E) is deliberately left alone.
    for (convert::RegisterBank* bank : {&state_.bank0, &state_.bank1}) {
      for (int i = 0; i <= 40; i += 4) {
        for (int k = 0; k <= 2; ++k) (*bank)[0x50 + i + k] &= 0x1F;
      }
      for (int r = 0x60; r <= 0x6F; ++r) (*bank)[r] &= 0x1F;
    }

    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      const convert::RegisterBank& bank = bank_for(state_, c);
      const int k = port_channel(c);
      int16_t& algorithm = state_.scratch[c].algorithm;
      if (algorithm == 6) algorithm = 5;

      const auto read_operator = [&](int s) {
        const int slrr = bank[0x80 + s + k];
        return Operator{tl[c][s / 4],       bank[0x50 + s + k], bank[0x60 + s + k],
                        bank[0x70 + s + k], slrr & 0xF0,        slrr & 0x0F};
      };
      const Operator o0 = read_operator(0);
      const Operator o4 = read_operator(4);
      const Operator o8 = read_operator(8);
      const Operator o12 = read_operator(12);

      int level, attack, decay1, decay2, sustain, release;
      if (algorithm <= 3) {
        level = floor_int(o12.tl / 4.0);
        attack = o12.ar;
        decay1 = o12.d1r;
        decay2 = o12.d2r;
        sustain = floor_int(o12.sl / 2.0);
        release = o12.rr * 2 + 1;
      } else if (algorithm == 4) {
        level = floor_int((o4.tl + o12.tl) / 8.0);
        attack = floor_int((o12.ar + o4.ar) / 2.0);
        decay1 = floor_int((o12.d1r + o4.d1r) / 2.0);
        decay2 = floor_int((o12.d2r + o4.d2r) / 2.0);
        sustain = floor_int((o4.sl + o12.sl) / 4.0);
        release = o12.rr + o4.rr + 1;
      } else if (algorithm == 5) {
        level = floor_int((o4.tl + o8.tl + o12.tl) / 12.0);
        attack = floor_int((o12.ar + o4.ar + o8.ar) / 3.0);
        decay1 = floor_int((o12.d1r + o4.d1r + o8.d1r) / 3.0);
        decay2 = floor_int((o12.d2r + o4.d2r + o8.d2r) / 3.0);
        sustain = floor_int((o4.sl + o12.sl + o8.sl) / 6.0);
        release = floor_int((o12.rr + o4.rr + o8.rr) / 1.5) + 1;
      } else {
        level = floor_int((o0.tl + o4.tl + o8.tl + o12.tl) / 16.0);
        attack = floor_int((o12.ar + o4.ar + o8.ar + o0.ar) / 4.0);
        decay1 = floor_int((o12.d1r + o4.d1r + o8.d1r + o0.d1r) / 4.0);
        decay2 = floor_int((o12.d2r + o4.d2r + o8.d2r + o0.d2r) / 4.0);
        sustain = floor_int((o4.sl + o12.sl + o8.sl + o0.sl) / 8.0);
        release = floor_int((o12.rr + o4.rr + o8.rr + o0.rr) / 2.0) + 1;
      }

      convert::ChannelParams& current = state_.current[c];
      current.level = static_cast<int16_t>(level);
      current.attack = static_cast<int16_t>(attack);
      current.decay1 = static_cast<int16_t>(decay1);
      current.decay2 = static_cast<int16_t>(decay2);
      current.sustain = static_cast<int16_t>(sustain);
      current.release = static_cast<int16_t>(release);
    }

    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      state_.current[c].sustain = static_cast<int16_t>(127 - state_.current[c].sustain);
    }
  }

  void compute_periods() {
    static constexpr int kMultiplier[8] = {0, 4, 4, 4, 8, 16, 32, 64};
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      const convert::RegisterBank& bank = bank_for(state_, c);
      const int k = port_channel(c);
      convert::ChannelScratch& scratch = state_.scratch[c];
      scratch.fnum = static_cast<int16_t>((bank[0xA4 + k] & 7) * 256 + bank[0xA0 + k]);
      const int block = round_half_even((bank[0xA4 + k] & 0x38) / 8.0);
      scratch.block = static_cast<int16_t>(kMultiplier[block]);

      const int32_t f = round_half_even(scratch.fnum * scratch.block / 32.0);
      int32_t p = 0;
      if (f != 0) {
        p = round_half_even(111875.0 / f - 1.0);
        while (p > 1023) p = round_half_even(p / 2.0);
      }
      // Hold the last written period against small wobbles.
      const int32_t q = state_.previous[c].period;
      if (q - 5 < p && p < q + 5) p = q;
      state_.current[c].period = static_cast<int16_t>(p);
    }
  }

  void encode() {
    bool changed = false;
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      if (state_.current[c] != state_.previous[c] || state_.key[c] != state_.key_previous[c]) changed = true;
    }
    if (!changed) {
      ++state_.idle_frames;
      if (state_.idle_frames == 31) {
        emit(63);
        state_.idle_frames = 0;
      }
      return;
    }

    emit(32 + state_.idle_frames);
    state_.idle_frames = 0;
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      convert::ChannelParams& cur = state_.current[c];
      const convert::ChannelParams& prev = state_.previous[c];
      if (cur.period != prev.period) {
        emit(4 * c + 124 + floor_int(cur.period / 256.0));
        emit(cur.period & 255);
      }
      if (cur.level != prev.level) {
        emit(c - 1);
        emit(cur.level);
      }
      if (cur.attack != prev.attack) {
        emit(c + 4);
        emit(round_half_even(cur.attack / 2.0));
      }
      if (cur.decay1 != prev.decay1) {
        emit(c + 9);
        emit(round_half_even(cur.decay1 * cur.decay1 / 4.0));
      }
      // The limit comes after the change test but before this comparison, so
      // the written and remembered value is the limited one.
      if (cur.decay2 > 44) cur.decay2 = 44;
      if (cur.decay2 != prev.decay2) {
        emit(c + 14);
        emit(round_half_even(cur.decay2 * cur.decay2 / 8.0));
      }
      if (cur.sustain != prev.sustain) {
        emit(c + 19);
        emit(round_half_even(cur.sustain / 4.0));
      }
      if (cur.release != prev.release) {
        emit(c + 24);
        emit(cur.release * 8);
      }
      if (state_.key[c] != state_.key_previous[c]) emit(62 + 2 * c + state_.key[c]);
    }
    for (int c = 1; c <= format::kConvertedChannels; ++c) {
      state_.previous[c] = state_.current[c];
      state_.key_previous[c] = state_.key[c];
    }
  }

  std::span<const uint8_t> log_;
  size_t failing_read_;
  size_t reads_made_ = 0;
  bool exhausted_ = false;
  std::vector<uint8_t> output_;
  convert::ConverterState state_{};
};

}  // namespace

std::vector<uint8_t> reference_convert(std::span<const uint8_t> log, convert::ConverterState* final_state) {
  ReferenceRun run(log, std::numeric_limits<size_t>::max());
  run.run();
  if (final_state != nullptr) *final_state = run.state();
  return run.output();
}

std::vector<uint8_t> reference_convert_until_read_fails(std::span<const uint8_t> log, size_t readable) {
  ReferenceRun run(log, readable);
  try {
    run.run();
  } catch (const ReadFailed&) {
    // The run ends at the failing read; what was written so far stays.
  }
  return run.output();
}

}  // namespace convrt::testing
