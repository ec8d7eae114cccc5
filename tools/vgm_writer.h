#ifndef CONVRT_TOOLS_VGM_WRITER_H_
#define CONVRT_TOOLS_VGM_WRITER_H_

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace convrt::tools {

/// Builds a VGM file command by command, for the example tune and tests: a
/// header (0x100 bytes from version 1.50 on, 0x40 before) with the offsets,
/// sample counts and clocks filled in, the commands, and a GD3 tag when one
/// is given.
class VgmWriter {
 public:
  explicit VgmWriter(uint32_t version = 0x171) : version_(version) {}

  /// The commands so far, to append raw bytes to.
  std::vector<uint8_t>& commands() { return commands_; }

  void write(int port, int reg, int value);
  void psg(int value);
  /// 0x61 waits of at most 65535 samples each.
  void wait(uint64_t samples);
  void data_block(int type, const std::vector<uint8_t>& data);
  void stream_setup(int id, int chip, int port, int reg);
  void stream_data(int id, int bank, int step, int base);
  void stream_rate(int id, uint32_t hz);
  void stream_start(int id, uint32_t start, int mode, uint32_t length);
  void stream_block(int id, int block, int flags);
  void stream_stop(int id);
  /// The loop point is the next command.
  void mark_loop();
  void end() { commands_.push_back(0x66); }
  /// The GD3 tag's eleven texts, in UTF-8.
  void tags(const std::array<std::string, 11>& texts);
  /// A header field set after the others are filled in, for odd headers.
  void set_field(size_t at, uint32_t value) { fields_[at] = value; }

  [[nodiscard]] std::vector<uint8_t> bytes() const;

 private:
  uint32_t version_;
  std::vector<uint8_t> commands_;
  std::vector<uint8_t> tag_;
  uint64_t samples_ = 0;
  uint64_t loop_at_ = 0;  ///< In the commands; with `loop_samples_` below.
  uint64_t loop_samples_from_ = 0;
  bool looped_ = false;
  std::map<size_t, uint32_t> fields_;
};

/// The example tune as a VGM: the GYM example's writes, a wait of 735
/// samples for each frame end, and a sampled drum played by a DAC stream
/// from a data block every half second.
std::vector<uint8_t> example_tune_vgm();

/// A key-on, one frame, a key-off: the GYM commands 0128F0 00 012800. The
/// key-off shows only at the frame end every log ends with.
std::vector<uint8_t> short_vgm();

/// The same with a loop point after the key-on: a VGM whose loop a reader
/// may play again (or warn it does not).
std::vector<uint8_t> looping_vgm();

/// The bytes of a gzip file holding `bytes`, gzipped `layers` times in all
/// (0: `bytes` as they are).
std::vector<uint8_t> gzipped(const std::vector<uint8_t>& bytes, int layers = 1);

/// A GYMX header with a title, a game and a publisher; `packed_size` is the
/// size the commands after it inflate to, or 0 for commands not packed.
std::vector<uint8_t> gymx_header(uint32_t packed_size);

/// `bytes` packed with zlib, as a GYMX log packs its commands.
std::vector<uint8_t> zlib_packed(const std::vector<uint8_t>& bytes);

}  // namespace convrt::tools

#endif  // CONVRT_TOOLS_VGM_WRITER_H_
