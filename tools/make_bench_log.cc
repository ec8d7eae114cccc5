// Writes a benchmark log: make_bench_log OUT SIZE_BYTES [drums|plain] [SEED]
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench_log.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: make_bench_log OUT SIZE_BYTES [drums|plain] [SEED]\n");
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
