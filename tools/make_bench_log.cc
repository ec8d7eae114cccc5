// Writes a benchmark log:
//   make_bench_log OUT SIZE_BYTES [drums|plain] [SEED]
// or counts the frame ends of any log by the converter's rules:
//   make_bench_log --count LOG
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_log.h"
#include "input/command_reader.h"

namespace {

/// A stdio file as a byte source; a read error ends it like its end.
class FileSource : public convrt::ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  size_t read(uint8_t* data, size_t capacity) override { return std::fread(data, 1, capacity, file_); }

 private:
  std::FILE* file_;
};

/// The frame ends the converter runs on a log, the implicit last one
/// included, read by its own command reader.
int count(const char* name) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::perror(name);
    return 1;
  }
  FileSource source(in);
  convrt::ByteReader input(source);
  convrt::CommandReader commands(input);
  convrt::Command command;
  unsigned long long frames = 0;
  while (commands.next(command)) {
    frames += command.code == convrt::kFrameEnd ? 1 : 0;
  }
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) {
    std::fprintf(stderr, "%s: read error\n", name);
    return 1;
  }
  std::printf("%llu\n", frames);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--count") == 0) {
    return count(argv[2]);
  }
  if (argc < 3 || argc > 5) {
    std::fprintf(
        stderr,
        "usage: make_bench_log OUT SIZE_BYTES [drums|plain] [SEED]\n       make_bench_log --count LOG\n");
    return 2;
  }
  const bool drums = argc < 4 || std::strcmp(argv[3], "plain") != 0;
  const auto seed = static_cast<uint32_t>(argc == 5 ? std::strtoul(argv[4], nullptr, 10) : 1);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  convrt::tools::write_bench_log(out, std::strtoull(argv[2], nullptr, 10), drums, seed);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
