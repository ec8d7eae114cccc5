// Writes a benchmark log:
//   make_bench_log OUT SIZE_BYTES [drums|plain] [SEED]
// or counts the frame ends of any log by the converter's rules:
//   make_bench_log --count LOG
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_log.h"

namespace {

/// The frame-end commands of a log, read a block at a time: a first byte "G"
/// starts a 256-byte header, and operands are never commands.
int count(const char* name) {
  std::FILE* in = std::fopen(name, "rb");
  if (in == nullptr) {
    std::perror(name);
    return 1;
  }
  std::vector<unsigned char> block(1 << 16);
  unsigned long long frames = 0;
  unsigned long long offset = 0;
  unsigned long long skip = 0;  // operand or header bytes still to pass over
  size_t n = 0;
  while ((n = std::fread(block.data(), 1, block.size(), in)) > 0) {
    for (size_t i = 0; i < n; ++i, ++offset) {
      const unsigned char byte = block[i];
      if (offset == 0 && byte == 'G') {
        skip = 255;
      } else if (skip > 0) {
        --skip;
      } else {
        frames += byte == 0 ? 1 : 0;
        skip = byte == 1 || byte == 2 ? 2 : byte == 3 ? 1 : 0;
      }
    }
  }
  std::fclose(in);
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
