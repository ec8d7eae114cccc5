// Writes a VGZ for `make bench`: the example tune's VGM commands, its drum
// block and streams included, repeated to a given size before packing.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "vgm_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_bench_vgm OUT.vgz VGM-BYTES\n");
    return 2;
  }
  const size_t size = std::strtoull(argv[2], nullptr, 10);
  const std::vector<uint8_t> tune = convrt::tools::example_tune_vgm();
  // The commands lie between the 0x100-byte header and the GD3 tag, the last
  // of them the 0x66 that ends them.
  const size_t tag = 0x14 + (tune[0x14] | tune[0x15] << 8 | tune[0x16] << 16 | tune[0x17] << 24);
  const std::vector<uint8_t> body(tune.begin() + 0x100, tune.begin() + static_cast<long>(tag) - 1);
  convrt::tools::VgmWriter vgm(0x160);
  while (vgm.commands().size() + body.size() < size) {
    vgm.commands().insert(vgm.commands().end(), body.begin(), body.end());
  }
  vgm.end();
  const std::vector<uint8_t> vgz = convrt::tools::gzipped(vgm.bytes());
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(vgz.data(), 1, vgz.size(), out) != vgz.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
