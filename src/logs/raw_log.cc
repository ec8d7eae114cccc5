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
    uint8_t* at = writer_.claim(size);
    std::copy_n(bytes, size, at);
    writer_.commit(at + size);
  }
  void flush() { writer_.flush(); }

 private:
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
