#ifndef CONVRT_TOOLS_LOG_WRITER_H_
#define CONVRT_TOOLS_LOG_WRITER_H_

#include <cstdint>
#include <vector>

#include "convert/converter_state.h"
#include "format/gym_command_reader.h"
#include "format/ym2612.h"

namespace convrt::tools {

/// The value that keys channel `c` (1 to 6) on, with all four operators, or
/// off.
constexpr uint8_t key_write_value(int c, bool on) {
  return static_cast<uint8_t>((on ? 0xF0 : 0) | format::key_field_of(c));
}

/// Builds a register log command by command, for the example tune, the
/// benchmark logs and tests.
class LogWriter {
 public:
  void frame_end() { bytes_.push_back(format::kFrameEnd); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_end();
  }
  /// A write of `value` to register `reg` of `port` (0 or 1).
  void write(int port, int reg, int value) {
    bytes_.push_back(port == 0 ? format::kWritePort0 : format::kWritePort1);
    bytes_.push_back(static_cast<uint8_t>(reg));
    bytes_.push_back(static_cast<uint8_t>(value));
  }
  void psg(int value) {
    bytes_.push_back(format::kWritePsg);
    bytes_.push_back(static_cast<uint8_t>(value));
  }

  /// Channel-addressed helpers (channels 1 to 6).
  void channel_write(int channel, int group, int slot, int value) {
    write(format::port_of(channel), group + slot + format::channel_in_port(channel), value);
  }
  void frequency(int channel, int fnum, int block) {
    const int k = format::channel_in_port(channel);
    write(format::port_of(channel), 0xA4 + k, (block << 3) | (fnum >> 8));
    write(format::port_of(channel), 0xA0 + k, fnum & 0xFF);
  }
  void key(int channel, bool on) { write(0, format::kKeyRegister, key_write_value(channel, on)); }
  /// A full instrument: algorithm, and per slot total level, rates, sustain
  /// and release.
  void instrument(int channel, int algorithm, int total_level, int attack, int decay1, int decay2,
                  int sustain_release) {
    channel_write(channel, 0xB0, 0, algorithm);
    for (const int slot : {0, 4, 8, 12}) {
      channel_write(channel, 0x40, slot, total_level + slot);
      channel_write(channel, 0x50, slot, attack);
      channel_write(channel, 0x60, slot, decay1);
      channel_write(channel, 0x70, slot, decay2);
      channel_write(channel, 0x80, slot, sustain_release);
    }
  }

  [[nodiscard]] const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

/// The frequency number of a MIDI note in the block that holds it best.
struct Pitch {
  int fnum;
  int block;
};
Pitch pitch_of(int midi_note);

/// The example tune: about five seconds on three channels, with an instrument
/// set-up, a melody with key on and off, a bass line and a frequency slide.
std::vector<uint8_t> example_tune();

}  // namespace convrt::tools

#endif  // CONVRT_TOOLS_LOG_WRITER_H_
