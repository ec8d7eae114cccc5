#ifndef CONVRT_LOGS_VGM_VGM_READER_H_
#define CONVRT_LOGS_VGM_VGM_READER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "logs/chain_source.h"
#include "logs/output_limit.h"
#include "logs/read_options.h"
#include "logs/unpacked_log.h"
#include "logs/vgm/dac_streams.h"
#include "logs/vgm/gd3_tags.h"
#include "logs/vgm/sample_banks.h"
#include "logs/vgm/vgm_header.h"

namespace convrt::logs::vgm {

/// What a VGM's conversion did not take as the log has it, counted: the
/// programs make their words of them (`vgm_warnings.h`), never the reader.
struct Omissions {
  uint64_t second_chip = 0;               ///< Writes to a second YM2612 or PSG, by commands and by streams.
  uint64_t other_chip = 0;                ///< Commands for chips other than the YM2612 and the PSG.
  uint64_t other_chip_stream_writes = 0;  ///< Stream writes aimed at such chips.
  uint64_t missing_blocks = 0;            ///< 0x95 commands naming a data block that does not exist.
  uint64_t cut_at = 0;                    ///< The command cut off by the end, if any.
  uint64_t fast_rates = 0;                ///< 0x92 commands above `kFastestRate`.
  uint32_t fastest = 0;                   ///< The highest rate they set.
  bool loop_not_followed = false;
};

/// What a VGM's conversion has to tell: the header it was read by, and what
/// it left out.
struct VgmReport {
  VgmHeader header;
  Omissions omitted;
};

/// Turns a VGM into GYM commands in one pass (again from the loop point for
/// each loop): register writes, sample-bank bytes and DAC stream writes,
/// with frame ends for its waits. All passes together make at most
/// `ReadOptions::max_output` bytes of them and `ReadOptions::max_frames`
/// frame ends.
class VgmReader {
 public:
  /// `log`'s start begins with "Vgm ". The bytes made count against
  /// `limit` when one is given, else against a limit of the reader's own.
  explicit VgmReader(UnpackedLog& log, ReadOptions options = {}, OutputLimit* limit = nullptr);
  ~VgmReader();
  VgmReader(const VgmReader&) = delete;
  VgmReader& operator=(const VgmReader&) = delete;

  [[nodiscard]] const VgmHeader& header() const { return header_; }

  /// Reads every command, handing what they become to `out`, then the GD3
  /// tag, then the rest of the log's gzip layers; returns what there is to
  /// tell of it. A refusal throws `VgmError`, a pass that makes too much
  /// `OutputLimitError`, one that lasts too long `FrameLimitError`, broken
  /// gzip data `PackedDataError`.
  VgmReport convert(format::GymCommandSink& out);

  /// After `convert`: the GD3 tag found after the end of the commands;
  /// nullopt when there is none there (or it lies before them).
  [[nodiscard]] const std::optional<Gd3Tags>& tags() const { return tags_; }

 private:
  /// Reads every pass, and the frame ends that close the log.
  void play();
  /// Reads commands until the end of a pass.
  void read_pass();
  /// Reads the operands of a command of `length` at `at` into `operands_`;
  /// false when the end of the commands cuts it.
  bool take(uint64_t at, uint64_t length);
  /// Reads a data block's data; false when the end of the commands cuts it.
  bool data_block(uint64_t at);
  /// Drops the command at `at`, cut off by the end, and ends the commands there.
  void cut(uint64_t at);
  void wait(uint64_t at, uint64_t samples);
  /// A GYM command due at `time` (in samples), after the frame ends before it.
  void put(uint64_t at, uint64_t time, const uint8_t* bytes, size_t size, int stream);
  /// The commands of a run of stream writes due in one frame, after the frame ends before them.
  void put_run(uint64_t at, const format::StreamRun& run);
  /// Writes frame ends until `frames` of them are out.
  void frame_ends_until(uint64_t at, uint64_t frames);
  /// Counts against the limit the frame ends up to `frames`, due by the
  /// command at `at`: a pass answers for the frames its waits make, even
  /// when they are written later.
  void charge_frames(uint64_t at, uint64_t frames);
  /// Whether the file holds a byte at `offset`, reading on to it if need be.
  bool reaches(uint64_t offset);
  /// Opens the log again at `offset`.
  void reopen_at(uint64_t offset);
  /// Whether no block has been read at `at` before; notes that one has.
  bool first_read(uint64_t at);
  std::optional<Gd3Tags> read_tags();
  [[nodiscard]] uint64_t position() const { return base_ + reader_->position(); }

  UnpackedLog& log_;
  VgmHeader header_;
  ReadOptions options_;
  const VgmCommandTable& commands_;
  ChainSource first_;
  std::unique_ptr<base::ByteSource> again_;  ///< The log reopened for a loop.
  std::unique_ptr<base::ByteReader> reader_;
  uint64_t base_ = 0;      ///< The offset of the reader's first byte.
  uint64_t end_;           ///< The end of the commands, as far as it is known.
  uint64_t read_to_ = 0;   ///< The end of the furthest command read.
  uint64_t ended_at_ = 0;  ///< Where the last pass ended: its 0x66, or the end.
  format::GymCommandSink* out_ = nullptr;
  uint8_t operands_[16] = {};
  uint64_t time_ = 0;    ///< Samples from the start.
  uint64_t frames_ = 0;  ///< Frame ends written.
  uint64_t frames_charged_ = 0;
  uint64_t next_frame_charged_ = kSamplesPerFrame;  ///< The time at which one more is due.
  uint64_t bank_position_ = 0;
  SampleBanks banks_{options_.budget};
  DacStreams streams_{banks_};
  Omissions omitted_;  ///< Less what the streams count themselves.
  /// Where the data blocks appended were read, in order: a loop point inside
  /// a command can make a loop pass read a block the first pass did not.
  std::vector<uint64_t> blocks_at_;
  std::optional<OutputLimit> own_limit_;
  OutputLimit& limit_;
  std::optional<Gd3Tags> tags_;
};

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_VGM_READER_H_
