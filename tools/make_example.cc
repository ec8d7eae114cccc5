// Writes the example tune that the README's walkthrough converts: as a GYM
// log and, with a sampled drum, as a VGZ.
#include <cstdio>
#include <string>
#include <vector>

#include "log_writer.h"
#include "vgm_writer.h"

namespace {

bool write(const char* name, const std::vector<uint8_t>& bytes) {
  std::FILE* out = std::fopen(name, "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0) {
    std::perror(name);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // An option is no file name: `make_example --help` must not write a file.
  if ((argc != 2 && argc != 3) || argv[1][0] == '-' || (argc == 3 && argv[2][0] == '-')) {
    std::fprintf(stderr, "usage: make_example OUT.gym [OUT.vgz]\n");
    return 2;
  }
  if (!write(argv[1], convrt::tools::example_tune())) {
    return 1;
  }
  return argc == 3 && !write(argv[2], convrt::tools::gzipped(convrt::tools::example_tune_vgm())) ? 1 : 0;
}
