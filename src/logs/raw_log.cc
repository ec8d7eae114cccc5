#include "logs/raw_log.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/byte_writer.h"
#include "format/frame_bound.h"
#include "logs/opened_log.h"
#include "logs/output_limit.h"

namespace convrt::logs {

namespace {

/// GYM commands straight into a sink.
class GymWriter : public format::GymCommandSink {
 public:
  explicit GymWriter(base::ByteSink& sink) : writer_(sink) {}
  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    // A command is one to three bytes: stored one by one, without a call.
    uint8_t* at = writer_.claim(size);
    at[0] = bytes[0];
    if (size > 1) {
      at[1] = bytes[1];
      if (size > 2) {
        at[2] = bytes[2];
      }
    }
    writer_.commit(at + size);
  }
  void stream_run(uint64_t /*offset*/, const format::StreamRun& run) override {
    if (run.size == 3) {
      store_run<3>(run);
    } else {
      store_run<2>(run);
    }
  }
  void flush() { writer_.flush(); }

 private:
  /// The run's commands of `size` bytes, as many at a time as the block has
  /// room for, so that it is handed on where it would be with one command at
  /// a time. What the loops read is held in locals: a store through `at`
  /// could otherwise alias the run and be read again after each byte.
  template <size_t size>
  void store_run(const format::StreamRun& run) {
    const uint8_t* const bank = run.bank;
    const uint64_t stride = run.stride;
    const uint32_t h0 = run.head[0];
    const uint32_t h1 = run.head[1];
    uint64_t place = run.place;
    for (uint64_t left = run.count; left > 0;) {
      writer_.claim(size);  // hands the block on when not even one fits
      const uint64_t n = std::min<uint64_t>(left, writer_.room() / size);
      uint8_t* at = writer_.claim(n * size);
      uint64_t i = 0;
      if constexpr (size == 3 && std::endian::native == std::endian::little) {
        if (stride == 1) {
          // The usual stream: four commands from four bytes of the bank, as
          // three words (h0 h1 v0 h0, h1 v1 h0 h1, v2 h0 h1 v3).
          const uint32_t first = h0 | h1 << 8 | h0 << 24;
          const uint32_t second = h1 | h0 << 16 | h1 << 24;
          const uint32_t third = h0 << 8 | h1 << 16;
          for (; i + 4 <= n; i += 4, at += 12, place += 4) {
            uint32_t v = 0;  // four values, the first in the low byte
            std::memcpy(&v, bank + place, sizeof v);
            const uint32_t words[3] = {first | (v & 0xFF) << 16, second | (v & 0xFF00),
                                       third | (v >> 16 & 0xFF) | (v & 0xFF000000)};
            for (int w = 0; w < 3; ++w) {
              std::memcpy(at + 4 * w, &words[w], sizeof words[w]);
            }
          }
        }
      }
      for (; i < n; ++i, at += size, place += stride) {
        at[0] = static_cast<uint8_t>(h0);
        if constexpr (size == 3) {
          at[1] = static_cast<uint8_t>(h1);
        }
        at[size - 1] = bank[place];
      }
      writer_.commit(at);
      left -= n;
    }
  }

  base::ByteWriter writer_;
};

}  // namespace

std::optional<vgm::VgmReport> write_raw_log(base::ByteSource& log, base::ByteSink& out,
                                            const ReadOptions& options) {
  OpenedLog opened(log, options);
  return write_raw_log(opened, out);
}

std::optional<vgm::VgmReport> write_raw_log(OpenedLog& opened, base::ByteSink& out) {
  GymWriter writer(out);
  std::optional<vgm::VgmReport> report = read_commands(opened, out, writer);
  writer.flush();
  return report;
}

std::optional<vgm::VgmReport> read_commands(base::ByteSource& log, base::ByteSink& bytes,
                                            format::GymCommandSink& commands, const ReadOptions& options) {
  OpenedLog opened(log, options);
  try {
    return read_commands(opened, bytes, commands);
  } catch (const format::FrameBoundPassed& passed) {
    // Only a plain GYM log's bytes are bounded by their consumer: its
    // offsets are the file's.
    throw FrameLimitError(options.max_frames, passed.offset);
  }
}

std::optional<vgm::VgmReport> read_commands(OpenedLog& opened, base::ByteSink& bytes,
                                            format::GymCommandSink& commands) {
  if (vgm::VgmReader* reader = opened.vgm()) {
    return reader->convert(commands);
  }
  base::ByteSource& source = *opened.gym_commands();
  std::array<uint8_t, base::kBlockSize> block{};
  for (;;) {
    const size_t n = source.read(block.data(), block.size());
    if (n == 0) {
      break;
    }
    bytes.write(block.data(), n);
  }
  return std::nullopt;
}

}  // namespace convrt::logs
