#include "logs/raw_log.h"

#include <algorithm>
#include <array>

#include "base/byte_writer.h"
#include "logs/opened_log.h"

namespace convrt::logs {

namespace {

/// GYM commands straight into a sink.
class GymWriter : public vgm::GymCommandSink {
 public:
  explicit GymWriter(base::ByteSink& sink) : writer_(sink) {}
  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    // A command is one to three bytes: stored one by one, without a call.
    uint8_t* at = writer_.claim(3);
    at[0] = bytes[0];
    if (size > 1) {
      at[1] = bytes[1];
      if (size > 2) {
        at[2] = bytes[2];
      }
    }
    writer_.commit(at + size);
  }
  void stream_run(uint64_t /*offset*/, const vgm::StreamRun& run) override {
    if (run.size == 3) {
      store_run<3>(run);
    } else {
      store_run<2>(run);
    }
  }
  void flush() { writer_.flush(); }

 private:
  /// The run's commands of `size` bytes, a block's worth of room claimed at a time.
  template <size_t size>
  void store_run(const vgm::StreamRun& run) {
    const uint8_t* bank = run.bank;
    uint64_t place = run.place;
    for (uint64_t left = run.count; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, base::kBlockSize / size);
      uint8_t* at = writer_.claim(n * size);
      for (uint64_t i = 0; i < n; ++i, at += size, place += run.stride) {
        at[0] = run.head[0];
        if constexpr (size == 3) {
          at[1] = run.head[1];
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

std::vector<std::string> write_raw_log(base::ByteSource& log, base::ByteSink& out,
                                       const ReadOptions& options) {
  OpenedLog opened(log, options);
  if (vgm::VgmReader* reader = opened.vgm()) {
    GymWriter writer(out);
    std::vector<std::string> warnings = reader->convert(writer);
    writer.flush();
    return warnings;
  }
  base::ByteSource& commands = *opened.gym_commands();
  std::array<uint8_t, base::kBlockSize> block{};
  for (;;) {
    const size_t n = commands.read(block.data(), block.size());
    if (n == 0) {
      break;
    }
    out.write(block.data(), n);
  }
  return {};
}

}  // namespace convrt::logs
