#include "support/random_log.h"

#include <random>

namespace convrt::testing {

std::vector<uint8_t> random_log(uint32_t seed, int frames) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  std::vector<uint8_t> log;
  const auto write = [&](int port, int reg, int value) {
    log.push_back(static_cast<uint8_t>(port + 1));
    log.push_back(static_cast<uint8_t>(reg));
    log.push_back(static_cast<uint8_t>(value));
  };
  for (int frame = 0; frame < frames; ++frame) {
    const int writes = pick(4) == 0 ? 0 : pick(12);
    for (int i = 0; i < writes; ++i) {
      const int port = pick(2);
      switch (pick(10)) {
        case 0:
          write(port, 0xB0 + pick(4), pick(256));
          break;
        case 1:
          write(port, 0x40 + pick(16), pick(256));
          break;
        case 2:  // rates, masked and not, the second decays of slot +12 often high
          write(port, 0x50 + pick(48), pick(3) == 0 ? 0xFF : pick(64));
          break;
        case 3:
          write(port, 0x80 + pick(16), pick(256));
          break;
        case 4: {  // a slow slide: small steps keep the period held
          const int k = pick(3);
          write(port, 0xA4 + k, pick(64));
          write(port, 0xA0 + k, pick(256));
          break;
        }
        case 5:
          write(0, 0x28, pick(256));  // key on/off, any channel field
          break;
        case 6:
          write(1, 0x28, pick(256));  // through port 1: repeats port 0's key
          break;
        case 7: {  // sampled drums: runs of one register, sometimes long, or each
                   // sample after a write to 0x27, now and then a key write amid them
          const bool interleaved = pick(3) == 0;
          for (int n = pick(4) == 0 ? pick(400) : 1; n > 0; --n) {
            if (interleaved) {
              write(0, 0x27, pick(256));
            }
            write(0, 0x2A, pick(256));
            if (pick(64) == 0) {
              write(pick(2), 0x28, pick(256));
            }
          }
          break;
        }
        case 8:
          log.push_back(3);
          log.push_back(static_cast<uint8_t>(pick(256)));
          break;
        default:
          if (pick(8) == 0) {
            log.push_back(static_cast<uint8_t>(4 + pick(252)));  // not a command
          } else {
            write(port, pick(256), pick(256));
          }
          break;
      }
    }
    log.push_back(0);
    if (pick(50) == 0) {
      log.insert(log.end(), static_cast<size_t>(pick(70)), 0);  // a pause
    }
  }
  return log;
}

}  // namespace convrt::testing
