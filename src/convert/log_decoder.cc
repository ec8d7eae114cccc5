#include "convert/log_decoder.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_writer.h"
#include "convert/frame_converter.h"
#include "convert/register_effects.h"
#include "format/gym_command.h"
#include "format/ym2612.h"

namespace convrt::convert {

namespace {

/// What one value of the key register does, so that a key write does not
/// branch. Channel 0 stands for none: its entries are never read, and a
/// write keeps them as they are (key off, previous kept).
struct KeyEffect {
  StaleSet stale;         ///< The key of a converted channel, or nothing.
  int16_t on;             ///< 1 for key on, 0 for off.
  int16_t keep_previous;  ///< 0 for key on, which forces a key-on event even when already on; all ones else.
  uint8_t channel;
};

constexpr std::array<KeyEffect, 256> kKeyEffects = [] {
  std::array<KeyEffect, 256> effects{};
  for (int value = 0; value < 256; ++value) {
    KeyEffect& effect = effects[value];
    effect.keep_previous = -1;
    const auto key = format::decode_key_write(value);
    if (!key) {
      continue;
    }
    effect.channel = static_cast<uint8_t>(key->channel);
    effect.on = key->on ? 1 : 0;
    effect.keep_previous = key->on ? 0 : -1;
    if (key->channel <= format::kConvertedChannels) {
      effect.stale = StaleSet::of(format::EventKind::kKey, key->channel);
    }
  }
  return effects;
}();

inline const KeyEffect& apply_key(ConverterState& state, int value) {
  const KeyEffect& effect = kKeyEffects[static_cast<uint8_t>(value)];
  state.key[effect.channel] = effect.on;
  state.key_previous[effect.channel] &= effect.keep_previous;
  return effect;
}

/// A write that needs more than its store and its stale set.
enum class WriteAction : uint8_t {
  kStore,
  kKey,        ///< The key register, through either port.
  kSampleRun,  ///< Port 0's sample register: a run of them usually follows.
};

/// What a register write does, by its register and port: three tables
/// indexed alike by `write_index`, so that the decoder reads each entry with
/// one scaled load instead of first computing a struct's address.
struct WriteEffects {
  std::array<StaleSet, 512> stale;  ///< What the write makes stale.
  std::array<uint16_t, 512> mask;   ///< What of the value the bank keeps.
  std::array<WriteAction, 512> action;
};

/// Register and port interleaved: one address computation for all three.
constexpr size_t write_index(size_t port, size_t reg) { return reg * 2 + port; }

constexpr WriteEffects kWriteEffects = [] {
  WriteEffects effects{};
  for (int port = 0; port < 2; ++port) {
    for (int reg = 0; reg < 256; ++reg) {
      const size_t i = write_index(port, reg);
      effects.stale[i] = kRegisterEffects[port][reg].stale;
      effects.mask[i] = kRegisterEffects[port][reg].mask;
      effects.action[i] = WriteAction::kStore;
    }
    effects.action[write_index(port, format::kKeyRegister)] = WriteAction::kKey;
  }
  effects.action[write_index(0, format::kSampleRegister)] = WriteAction::kSampleRun;
  return effects;
}();

/// The first two bytes of a command, read as one number.
constexpr unsigned command_head(uint8_t code, uint8_t reg) { return code | unsigned{reg} << 8; }
inline unsigned command_head(const uint8_t* command) { return command_head(command[0], command[1]); }

/// Port 0's register whose writes sample players interleave with sample
/// writes; its only effect is its bank entry.
constexpr uint8_t kModeRegister = 0x27;
static_assert(kRegisterEffects[0][kModeRegister].stale.empty() &&
              kRegisterEffects[0][kModeRegister].mask == 0xFF);
static_assert(kRegisterEffects[0][format::kSampleRegister].stale.empty() &&
              kRegisterEffects[0][format::kSampleRegister].mask == 0xFF);

/// Eight bytes in memory order as one number, to compare command heads.
constexpr uint64_t bytes8(std::array<uint8_t, 8> bytes) { return std::bit_cast<uint64_t>(bytes); }

/// Forty-eight bytes, sixteen whole commands, seen as six words: which bytes
/// are command heads, and what they hold in a run whose commands alternate
/// between writes to `first` and `second` of port 0.
struct RunPattern {
  alignas(16) std::array<uint64_t, 6> heads;
  alignas(16) std::array<uint64_t, 6> values;
};
inline constexpr int kRunBytes = 48;

constexpr RunPattern run_pattern(uint8_t first, uint8_t second) {
  std::array<std::array<uint8_t, 8>, 6> heads{};
  std::array<std::array<uint8_t, 8>, 6> values{};
  for (int i = 0; i < kRunBytes; i += 3) {
    for (int j = 0; j < 2; ++j) {
      heads[(i + j) / 8][(i + j) % 8] = 0xFF;
      values[(i + j) / 8][(i + j) % 8] = j == 0             ? uint8_t{format::kWritePort0}
                                         : (i / 3) % 2 == 0 ? first
                                                            : second;
    }
  }
  RunPattern pattern{};
  for (size_t w = 0; w < 6; ++w) {
    pattern.heads[w] = bytes8(heads[w]);
    pattern.values[w] = bytes8(values[w]);
  }
  return pattern;
}
constexpr RunPattern kSampleRun = run_pattern(format::kSampleRegister, format::kSampleRegister);
constexpr RunPattern kModeSampleRun = run_pattern(kModeRegister, format::kSampleRegister);

/// Do the 48 bytes at `p` hold sixteen commands of `run`? With SSE2 (every
/// x86-64) three 16-byte words are compared at once, one test for the
/// sixteen commands.
inline bool holds_run(const uint8_t* p, const RunPattern& run) {
#if defined(__SSE2__)
  __m128i same = _mm_set1_epi8(-1);
  for (size_t i = 0; i < 3; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const __m128i heads = _mm_load_si128(reinterpret_cast<const __m128i*>(&run.heads[2 * i]));
    const __m128i values = _mm_load_si128(reinterpret_cast<const __m128i*>(&run.values[2 * i]));
    same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_and_si128(bytes, heads), values));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  uint64_t differ = 0;
  for (size_t i = 0; i < 6; ++i) {
    uint64_t bytes = 0;  // eight bytes that may lie anywhere in the block
    std::memcpy(&bytes, p + 8 * i, sizeof bytes);
    differ |= (bytes & run.heads[i]) ^ run.values[i];
  }
  return differ == 0;
#endif
}

/// The sample and mode writes, in any order, that open the sixteen commands
/// at `p`: how many bytes they take, and where the last of each begins
/// (`kNone` for none). Found without a branch on the commands, so that the
/// end of a run costs no more mispredicted branches than its last.
struct MixedRun {
  static constexpr int kNone = -1;
  int bytes;
  int last_sample;
  int last_mode;
};

inline MixedRun mixed_run(const uint8_t* p) {
#if defined(__SSE2__)
  // Bits at the first byte of each command.
  constexpr uint64_t kCodes = [] {
    uint64_t bits = 0;
    for (int i = 0; i < kRunBytes; i += 3) {
      bits |= uint64_t{1} << i;
    }
    return bits;
  }();
  // One bit a byte of the 48: which equal `value`.
  const __m128i words[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
  const auto equal = [&words](uint8_t value) {
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    uint64_t bits = 0;
    for (size_t i = 0; i < 3; ++i) {
      bits |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(words[i], wanted)))}
              << (16 * i);
    }
    return bits;
  };
  const uint64_t codes = equal(format::kWritePort0) & kCodes;
  const uint64_t samples = codes & equal(format::kSampleRegister) >> 1;
  const uint64_t modes = codes & equal(kModeRegister) >> 1;
  const uint64_t others = kCodes & ~(samples | modes);
  const int bytes = others == 0 ? kRunBytes : std::countr_zero(others);
  const uint64_t within = (uint64_t{1} << bytes) - 1;
  const auto last = [within](uint64_t bits) {
    return (bits & within) == 0 ? MixedRun::kNone : 63 - std::countl_zero(bits & within);
  };
  return {bytes, last(samples), last(modes)};
#else
  MixedRun run{0, MixedRun::kNone, MixedRun::kNone};
  for (; run.bytes < kRunBytes; run.bytes += 3) {
    const unsigned head = command_head(p + run.bytes);
    if (head == command_head(format::kWritePort0, format::kSampleRegister)) {
      run.last_sample = run.bytes;
    } else if (head == command_head(format::kWritePort0, kModeRegister)) {
      run.last_mode = run.bytes;
    } else {
      break;
    }
  }
  return run;
#endif
}

}  // namespace

// Channel 6 is never converted.
StaleSet LogDecoder::key_written() { return apply_key(state_, state_.bank0[format::kKeyRegister]).stale; }

// Sampled drums: one write a sample, often hundreds in a row, or each after
// a write to the mode register. Neither touches a channel, and only the last
// value of each stays in the bank.
const uint8_t* LogDecoder::skip_samples(const uint8_t* p, const uint8_t* limit) {
  const uint8_t* last_sample = p;
  const uint8_t* last_mode = nullptr;
  const auto end_run = [&](const uint8_t* end) {
    state_.bank0[format::kSampleRegister] = last_sample[2];
    if (last_mode != nullptr) {
      state_.bank0[kModeRegister] = last_mode[2];
    }
    return end;
  };
  p += 3;
  // Sixteen commands at a time: all sample writes, or mode and sample writes
  // in turn (a run keeps to one pattern: each is tried while it holds), else
  // sample and mode writes in any order up to the run's end. `limit` is two
  // bytes short of the buffer's end, so the reads stay within it.
  while (limit - p >= kRunBytes - 2) {
    if (holds_run(p, kSampleRun)) {
      do {
        p += kRunBytes;
      } while (limit - p >= kRunBytes - 2 && holds_run(p, kSampleRun));
      last_sample = p - 3;
    } else if (holds_run(p, kModeSampleRun)) {
      do {
        p += kRunBytes;
      } while (limit - p >= kRunBytes - 2 && holds_run(p, kModeSampleRun));
      last_mode = p - 6;
      last_sample = p - 3;
    } else {
      const MixedRun run = mixed_run(p);
      last_sample = run.last_sample == MixedRun::kNone ? last_sample : p + run.last_sample;
      last_mode = run.last_mode == MixedRun::kNone ? last_mode : p + run.last_mode;
      p += run.bytes;
      if (run.bytes < kRunBytes) {
        return end_run(p);
      }
    }
  }
  // The last commands before `limit`, one at a time.
  for (; p < limit; p += 3) {
    const unsigned head = command_head(p);
    if (head == command_head(format::kWritePort0, format::kSampleRegister)) {
      last_sample = p;
    } else if (head == command_head(format::kWritePort0, kModeRegister)) {
      last_mode = p;
    } else {
      break;
    }
  }
  return end_run(p);
}

// One loop with its own locals, so that what the writes made stale stays in
// a register until a frame end.
const uint8_t* LogDecoder::walk(const uint8_t* p, const uint8_t* limit) {
  StaleSet written;
  while (p < limit) {
    const size_t port = size_t{p[0]} - format::kWritePort0;  // 0 or 1 for a register write
    if (port < 2) [[likely]] {
      const size_t reg = p[1];
      const size_t i = write_index(port, reg);
      banks_[port][reg] = static_cast<int16_t>(p[2] & kWriteEffects.mask[i]);
      written |= kWriteEffects.stale[i];
      if (kWriteEffects.action[i] != WriteAction::kStore) [[unlikely]] {
        if (kWriteEffects.action[i] == WriteAction::kKey) {
          written |= key_written();
        } else {
          p = skip_samples(p, limit);
          continue;
        }
      }
      p += 3;
    } else if (p[0] == format::kFrameEnd) {
      frames_.mark_written(written);
      written = StaleSet();
      frames_.step(state_, output_);
      ++p;
    } else if (p[0] == format::kWritePsg) [[likely]] {
      p += 2;  // a constant step: the next command's address waits on no load
    } else {
      p += format::kGymCommandShapes[p[0]].length;
    }
  }
  frames_.mark_written(written);
  return p;
}

void LogDecoder::take(const format::GymCommand& command) {
  const uint8_t bytes[3] = {command.code, command.reg, command.value};
  walk(bytes, bytes + 1);
}

void LogDecoder::take_run(const format::StreamRun& run) {
  const size_t port = size_t{run.head[0]} - format::kWritePort0;
  if (run.count == 0) {
    return;
  }
  const size_t i = write_index(port, run.head[1]);
  if (run.size != 3 || port >= 2 || kWriteEffects.action[i] == WriteAction::kKey) [[unlikely]] {
    // A key write's effect depends on each value, and the others are the
    // grammar's to read.
    for (uint64_t k = 0; k < run.count; ++k) {
      take(format::GymCommand{run.head[0], run.head[1], run.value(k)});
    }
    return;
  }
  // No frame end lies between the writes: only the last value stays in the
  // bank, and each makes the same values stale.
  banks_[port][run.head[1]] = static_cast<int16_t>(run.value(run.count - 1) & kWriteEffects.mask[i]);
  frames_.mark_written(kWriteEffects.stale[i]);
}

}  // namespace convrt::convert
