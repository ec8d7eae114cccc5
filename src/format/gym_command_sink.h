#ifndef CONVRT_FORMAT_GYM_COMMAND_SINK_H_
#define CONVRT_FORMAT_GYM_COMMAND_SINK_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace convrt::format {

/// Writes of one stream, one after another before any other stream's, each
/// making the GYM command `head` (one byte for the PSG, two for the YM2612)
/// followed by a byte of the bank. All of them are due in one frame.
struct StreamRun {
  uint64_t time = 0;  ///< When the first is due (in samples).
  int stream = 0;
  std::array<uint8_t, 2> head{};
  uint8_t size = 0;  ///< Bytes a command: 2 or 3.
  uint64_t count = 0;
  const uint8_t* bank = nullptr;
  uint64_t place = 0;   ///< Where in `bank` the first reads.
  uint64_t stride = 0;  ///< Added to the place after each write, modulo 2^64: a reversed stream's goes down.

  /// The value of write `i` of the run.
  [[nodiscard]] uint8_t value(uint64_t i) const { return bank[place + i * stride]; }
};

/// Where the GYM commands that a log reader makes go, such as those a VGM
/// becomes.
class GymCommandSink {
 public:
  virtual ~GymCommandSink() = default;
  /// One GYM command (the frame end is the byte 0), made by the log's
  /// command at `offset`; `stream` is the DAC stream that made it, or -1.
  virtual void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) = 0;
  /// The commands of a run of DAC stream writes, in order; made by the log's
  /// command at `offset`. By default, one `command` each.
  virtual void stream_run(uint64_t offset, const StreamRun& run) {
    std::array<uint8_t, 3> bytes{run.head[0], run.head[1], 0};
    for (uint64_t i = 0; i < run.count; ++i) {
      bytes[run.size - 1] = run.value(i);
      command(offset, bytes.data(), run.size, run.stream);
    }
  }
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_SINK_H_
