#ifndef CONVRT_LOGS_VGM_DAC_STREAMS_H_
#define CONVRT_LOGS_VGM_DAC_STREAMS_H_

#include <array>
#include <cstdint>
#include <vector>

#include "format/gym_command_sink.h"
#include "logs/vgm/sample_banks.h"

namespace convrt::logs::vgm {

/// The DAC streams of commands 0x90 to 0x95: each plays bytes of a sample
/// bank to a chip register at its own rate, while the log waits.
class DacStreams {
 public:
  static constexpr int kAll = 0xFF;  ///< The id that 0x94 reads as every stream.

  explicit DacStreams(const SampleBanks& banks) : banks_(banks) {}

  void setup(int id, uint8_t chip, uint8_t port, uint8_t reg);
  void set_data(int id, uint8_t bank, uint8_t step, uint8_t base);
  void set_rate(int id, uint32_t hz, uint64_t now);
  /// 0x93; a length mode other than 1, 2 and 3 leaves the stream alone.
  void start(int id, uint32_t start, uint8_t mode, uint32_t length, uint64_t now);
  /// 0x95; false, with the stream left alone, when its bank has no such block.
  bool start_block(int id, uint16_t block, uint8_t flags, uint64_t now);
  void stop(int id);

  /// Makes every write due before `until` in order of time, ties by stream
  /// id, handing them to `make(const format::StreamRun&)` a run at a time: a stream's
  /// writes due before the next of another stream, up to the edge of its
  /// bank. Writes that make no command (no chip, a chip GYM has no place
  /// for, a byte outside the bank) are passed over a run at a time too, so
  /// that a stream at any rate costs in proportion to the runs it makes.
  template <typename Make>
  void play_until(uint64_t until, Make&& make) {
    // Only a stream's own writes move it to another place in its bank, so
    // after the first pass only the stream just written needs another look.
    pass_unheard(until);
    while (!playing_.empty()) {
      int next = -1;
      for (const uint8_t id : playing_) {
        if (streams_[id].due < until && (next < 0 || streams_[id].due < streams_[next].due)) {
          next = id;  // `playing_` is in id order, so ties go to the lowest
        }
      }
      if (next < 0) {
        return;
      }
      make(run(next, until));
      pass_unheard(next, until);
    }
  }

  /// Writes dropped for aiming at a second chip, and at a chip other than
  /// the YM2612 and the PSG.
  [[nodiscard]] uint64_t second_chip_writes() const { return second_chip_writes_; }
  [[nodiscard]] uint64_t other_chip_writes() const { return other_chip_writes_; }

 private:
  /// One stream's settings and, while it plays, where it is.
  struct Stream {
    int chip = -1;  ///< -1 before its 0x90: no writes.
    uint8_t port = 0;
    uint8_t reg = 0;
    uint8_t bank = 0;
    uint32_t step = 1;
    uint32_t base = 0;
    uint32_t rate = 0;
    uint32_t start = 0;
    uint64_t count = 0;
    bool loop = false;
    bool reverse = false;
    bool playing = false;
    uint64_t made = 0;  ///< Writes made since the start.
    uint64_t k = 0;     ///< The next write's place in the count: `made`, mod the count when looping.
    // The j-th write after the anchor is due at anchor + floor(j × 44100 ÷
    // rate), kept without a division per write: `since` is that floor,
    // `remainder` what the division leaves; a period is `whole` samples and
    // `part` ÷ rate.
    uint64_t whole = 0;
    uint64_t part = 0;
    uint64_t anchor = 0;
    uint64_t since = 0;
    uint64_t remainder = 0;
    uint64_t due = 0;  ///< When the next write is due; never at rate 0.
  };

  /// The writes `k` (0 to count − 1) of a stream whose byte lies in its bank:
  /// the places [`first`, `last`).
  struct Reach {
    uint64_t first;
    uint64_t last;
  };
  [[nodiscard]] Reach reach(const Stream& s) const;
  /// Where in its bank the stream's next write reads, and whether that is
  /// in the bank.
  static uint64_t place(const Stream& s);
  [[nodiscard]] bool in_bank(const Stream& s) const;
  /// For each playing stream, makes at once the writes due before `until`
  /// that make no command: all of them for a stream that makes none, else
  /// those before its next byte in the bank.
  void pass_unheard(uint64_t until);
  void pass_unheard(int id, uint64_t until);
  /// How many of a stream's next writes (at most `limit`) are due before
  /// `until`; the next one is.
  static uint64_t due_before(const Stream& s, uint64_t until, uint64_t limit);
  /// Makes a stream's next `n` writes as `write` would, without their bytes;
  /// returns how many of them read a byte in the bank.
  uint64_t pass(int id, uint64_t n);
  void begin(int id, uint64_t now);
  /// Counts periods from `now`: the next write is due `periods` (0 or 1)
  /// after it.
  static void anchor(Stream& s, uint64_t now, int periods);
  /// Moves the next write one period on.
  static void step(Stream& s);
  void halt(int id);
  /// Makes the run of writes that begins with the stream's next, which is
  /// due before `until` and makes a command.
  format::StreamRun run(int id, uint64_t until);
  [[nodiscard]] uint64_t bank_size(const Stream& s) const;

  const SampleBanks& banks_;
  std::array<Stream, 255> streams_{};
  std::vector<uint8_t> playing_;  ///< The ids that play, in order.
  uint64_t second_chip_writes_ = 0;
  uint64_t other_chip_writes_ = 0;
};

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_DAC_STREAMS_H_
