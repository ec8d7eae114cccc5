// Writes a benchmark log:
//   make_bench_log OUT SIZE_BYTES [drums|plain|music] [SEED]
// counts the frame ends of any log by the converter's rules:
//   make_bench_log --count LOG
// or prints the proportions the music log is made to have, of any log:
//   make_bench_log --stats LOG
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/byte_reader.h"
#include "bench_log.h"
#include "convert/conversion.h"
#include "format/event_codes.h"
#include "format/gym_command_reader.h"
#include "format/ym2612.h"

namespace {

/// A stdio file as a byte source; a read error ends it like its end.
class FileSource : public convrt::base::ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  size_t read(uint8_t* data, size_t capacity) override { return std::fread(data, 1, capacity, file_); }

 private:
  std::FILE* file_;
};

/// Counts the frame records of an event stream as it is written: the
/// changed frames.
class RecordCounter : public convrt::base::ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override {
    for (size_t i = 0; i < size; ++i) {
      take(data[i]);
    }
  }
  [[nodiscard]] unsigned long long records() const { return records_; }

 private:
  void take(uint8_t byte) {
    if (preamble_left_ > 0) {
      --preamble_left_;
    } else if (operand_next_) {
      operand_next_ = false;
    } else if (byte >= convrt::format::kFrameMarker && byte < convrt::format::kIdleMarker) {
      ++records_;
    } else if (const auto code = convrt::format::decode_code(byte)) {
      operand_next_ = code->has_operand();
    }
  }
  int preamble_left_ = convrt::format::kPreambleSize;
  bool operand_next_ = false;
  unsigned long long records_ = 0;
};

/// Opens `name`, runs `use` on it and reports a failure to open or read.
template <typename Use>
int with_log(const char* name, Use&& use) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::perror(name);
    return 1;
  }
  FileSource source(in);
  use(source);
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "%s: read error\n", name);
    return 1;
  }
  return 0;
}

/// The frame ends the converter runs on a log, the implicit last one
/// included, read by its own command reader.
int count(const char* name) {
  unsigned long long frames = 0;
  const int status = with_log(name, [&frames](convrt::base::ByteSource& source) {
    convrt::base::ByteReader input(source);
    convrt::format::GymCommandReader commands(input);
    convrt::format::GymCommand command;
    while (commands.next(command)) {
      frames += command.code == convrt::format::kFrameEnd ? 1 : 0;
    }
  });
  if (status == 0) {
    std::printf("%llu\n", frames);
  }
  return status;
}

/// Bytes per frame, the shares of bytes in sample writes and PSG writes, the
/// other register writes per frame (mean and median), and the share of
/// frames that change something (converted here).
int stats(const char* name) {
  unsigned long long bytes = 0;
  unsigned long long sample_bytes = 0;
  unsigned long long psg_bytes = 0;
  unsigned long long writes = 0;
  std::vector<unsigned> writes_per_frame;
  int status = with_log(name, [&](convrt::base::ByteSource& source) {
    convrt::base::ByteReader input(source);
    convrt::format::GymCommandReader commands(input);
    convrt::format::GymCommand command;
    unsigned in_frame = 0;
    while (commands.next(command)) {
      switch (command.code) {
        case convrt::format::kFrameEnd:
          writes_per_frame.push_back(in_frame);
          in_frame = 0;
          break;
        case convrt::format::kWritePort0:
        case convrt::format::kWritePort1:
          if (command.code == convrt::format::kWritePort0 && command.reg == convrt::format::kSampleRegister) {
            sample_bytes += 3;
          } else {
            ++writes;
            ++in_frame;
          }
          break;
        case convrt::format::kWritePsg:
          psg_bytes += 2;
          break;
        default:
          break;
      }
    }
    bytes = input.position() - (commands.header_skipped() ? convrt::format::kHeaderSize : 0);
  });
  RecordCounter records;
  status |= with_log(name, [&records](convrt::base::ByteSource& source) {
    convrt::convert::ConversionSink(records).convert_all(source);
  });
  if (status != 0 || writes_per_frame.empty()) {
    return status;
  }
  const double frames = static_cast<double>(writes_per_frame.size());
  std::nth_element(writes_per_frame.begin(), writes_per_frame.begin() + writes_per_frame.size() / 2,
                   writes_per_frame.end());
  std::printf(
      "%llu bytes, %.0f frames: %.1f bytes a frame, %.1f %% in sample writes, %.1f %% in PSG writes, "
      "%.1f other writes a frame (median %u), %.1f %% of frames changed\n",
      bytes, frames, static_cast<double>(bytes) / frames, 100.0 * static_cast<double>(sample_bytes) / bytes,
      100.0 * static_cast<double>(psg_bytes) / bytes, static_cast<double>(writes) / frames,
      writes_per_frame[writes_per_frame.size() / 2], 100.0 * static_cast<double>(records.records()) / frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
    return count(argv[2]);
  }
  if (argc == 3 && std::strcmp(argv[1], "--stats") == 0) {
    return stats(argv[2]);
  }
  const std::string_view kind_name = argc >= 4 ? argv[3] : "drums";
  const auto kind = kind_name == "drums"   ? convrt::tools::BenchKind::kDrums
                    : kind_name == "plain" ? convrt::tools::BenchKind::kPlain
                                           : convrt::tools::BenchKind::kMusic;
  if (argc < 3 || argc > 5 || (kind == convrt::tools::BenchKind::kMusic && kind_name != "music")) {
    std::fprintf(stderr,
                 "usage: make_bench_log OUT SIZE_BYTES [drums|plain|music] [SEED]\n"
                 "       make_bench_log --count LOG\n       make_bench_log --stats LOG\n");
    return 2;
  }
  const auto seed = static_cast<uint32_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  convrt::tools::write_bench_log(out, std::strtoull(argv[2], nullptr, 10), kind, seed);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
