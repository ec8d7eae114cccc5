// The floors the converter is measured against, sharing none of its code:
// what any converter of a register log must do at least.
//   grammar_walk         walks the command grammar of standard input: each
//                        register write stored into one of two banks of 256
//                        entries, frame ends counted, with the header rule
//                        (a first byte 'G' opens 256 bytes passed over) and
//                        the end rules (one more frame end after the last
//                        whole command; missing operands read as 0, and then
//                        none)
//   grammar_walk BYTES   the same walk, also writing BYTES bytes to standard
//                        output: before each read, the share of BYTES that
//                        the input read so far stands for, as a converter
//                        hands on its output before each read
// Reads in blocks of 64 KiB, as the converter does. Prints the frames counted
// and a sum of the banks (so that no store can be left out) on standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBlock = 64 * 1024;
constexpr size_t kHeader = 256;

int16_t banks[2][256];
uint8_t input[kBlock + 2];  // room for the start of a command cut by the block's end
uint8_t output[kBlock];

bool write_all(const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(1, data, size);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

/// Writes `size` bytes of output, a block at a time.
bool emit(uint64_t size) {
  while (size > 0) {
    const size_t part = size < kBlock ? static_cast<size_t>(size) : kBlock;
    if (!write_all(output, part)) {
      return false;
    }
    size -= part;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool writes = argc == 2;
  if (argc > 2) {
    std::fprintf(stderr, "usage: grammar_walk [BYTES]\n");
    return 2;
  }
  const uint64_t total = writes ? std::strtoull(argv[1], nullptr, 10) : 0;
  uint64_t size = 0;
  if (writes) {
    struct stat info {};
    if (fstat(0, &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "grammar_walk: with BYTES, standard input must be a file\n");
      return 2;
    }
    size = static_cast<uint64_t>(info.st_size);
    std::memset(output, 0x20, sizeof output);
  }

  uint64_t frames = 0;
  uint64_t consumed = 0;  // bytes read so far
  uint64_t written = 0;
  uint64_t header_left = 0;
  bool first = true;
  size_t carried = 0;  // bytes of a command cut by the last block's end
  for (;;) {
    if (writes && size > 0) {
      const uint64_t due = static_cast<uint64_t>(static_cast<double>(total) * static_cast<double>(consumed) /
                                                 static_cast<double>(size));
      if (due > written && !emit(due - written)) {
        std::perror("grammar_walk: write");
        return 1;
      }
      written = due > written ? due : written;
    }
    const ssize_t n = read(0, input + carried, kBlock);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      std::perror("grammar_walk: read");
      return 1;
    }
    if (n == 0) {
      break;
    }
    consumed += static_cast<uint64_t>(n);
    const uint8_t* p = input;
    const uint8_t* const end = input + carried + n;
    if (first) {
      first = false;
      header_left = *p == 'G' ? kHeader : 0;
    }
    if (header_left > 0) {
      const uint64_t skip = header_left < static_cast<uint64_t>(end - p) ? header_left : end - p;
      p += skip;
      header_left -= skip;
    }
    while (p < end) {
      const uint8_t command = *p;
      if (command == 0) {
        ++frames;
        ++p;
      } else if (command <= 2) {
        if (end - p < 3) {
          break;
        }
        banks[command - 1][p[1]] = p[2];
        p += 3;
      } else if (command == 3) {
        if (end - p < 2) {
          break;
        }
        p += 2;
      } else {
        ++p;
      }
    }
    carried = static_cast<size_t>(end - p);
    std::memmove(input, p, carried);
  }
  if (carried > 0) {
    // The log ends inside a command: its missing operands are 0, and no
    // frame end follows.
    if (input[0] <= 2) {
      banks[input[0] - 1][carried > 1 ? input[1] : 0] = 0;
    }
  } else {
    ++frames;  // the frame end every other log ends with
  }
  if (writes && !emit(total - written)) {
    std::perror("grammar_walk: write");
    return 1;
  }
  int64_t sum = 0;
  for (const auto& bank : banks) {
    for (const int16_t value : bank) {
      sum += value;
    }
  }
  std::fprintf(stderr, "%llu %lld\n", static_cast<unsigned long long>(frames), static_cast<long long>(sum));
  return 0;
}
