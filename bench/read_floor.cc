// The floor of any converter that reads its input: read() standard input in
// the converter's block size and touch every byte, writing nothing. Prints
// the sum of the bytes, so that the touching cannot be left out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>

int main() {
  static uint8_t block[64 * 1024];
  uint64_t sum = 0;
  for (;;) {
    const ssize_t n = read(0, block, sizeof block);
    if (n <= 0) {
      break;
    }
    for (ssize_t i = 0; i < n; ++i) {
      sum += block[i];
    }
  }
  std::printf("%llu\n", static_cast<unsigned long long>(sum));
  return 0;
}
