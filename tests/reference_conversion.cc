/*
 * Converts a GYM log to the event stream one byte at a time, and makes random logs to feed it.
 * Both public conversions go through one function and differ in how many bytes can be read before
 * a read fails. That function applies each command to the register banks and lets the frame
 * converter derive a frame at each frame end. Its output reaches the caller after the final flush,
 * whether the log ended or a read failed.
 */
#include "reference_conversion.h"

#include <memory>
#include <random>

#include "convert/frame_converter.h"
#include "input/memory_stream.h"

namespace convrt::testing {

void reference_convert_into(std::span<const uint8_t> log, ConverterState* final_state, size_t readable,
                            std::vector<uint8_t>& out);

namespace {
// Thrown from any depth of a command, so that a half-read command changes no register.
struct ReadFailed {};
}  // namespace

std::vector<uint8_t> reference_convert_until_read_fails(std::span<const uint8_t> log, size_t readable) {
  std::vector<uint8_t> out;
  reference_convert_into(log, nullptr, readable, out);
  return out;
}

std::vector<uint8_t> reference_convert(std::span<const uint8_t> log, ConverterState* final_state) {
  std::vector<uint8_t> out;
  // No position reaches SIZE_MAX, so here the reads never fail.
  reference_convert_into(log, final_state, SIZE_MAX, out);
  return out;
}

void reference_convert_into(std::span<const uint8_t> log, ConverterState* final_state, size_t readable,
                            std::vector<uint8_t>& out) {
  MemorySink sink;
  auto output = std::make_unique<ByteWriter>(sink);
  ConverterState state;
  size_t position = 0;
  bool exhausted = false;
  const auto next = [&]() -> uint8_t {
    // Failure is tested before the end of the log: with three bytes, all readable, the fourth read
    // throws rather than reporting the end.
    if (position >= readable) {
      throw ReadFailed{};
    }
    if (position < log.size()) {
      return log[position++];
    }
    // Past the end every byte reads as 0, so a command cut short is completed with zeros.
    exhausted = true;
    return 0;
  };
  for (int i = 0; i < 5; ++i) {
    output->put(0);
  }
  try {
    uint8_t command = next();
    // The first byte alone decides: a 'G' drops 256 bytes in all, itself included.
    if (command == 'G') {
      for (int i = 0; i < 255; ++i) {
        next();
      }
      command = next();
    }
    for (;;) {
      if (command == 0) {
        FrameConverter::full_step(state, *output);
      } else if (command == 1 || command == 2) {
        const uint8_t reg = next();
        const uint8_t value = next();
        (command == 1 ? state.bank0 : state.bank1)[reg] = value;
        if (reg == 0x28) {
          // The value comes from bank 0 even when the write went to bank 1, which therefore
          // repeats the last key written through port 0.
          const int v = state.bank0[0x28];
          const int field = v & 7;
          if (field != 7) {
            // Fields 0 to 3 give channels 1 to 4, and 4 to 6 stand for themselves, so 3 and 4 both
            // mean channel 4.
            const int c = field < 4 ? field + 1 : field;
            if ((v & 0xF0) != 0) {
              // Forgetting the previous state makes a key-on count again on a channel that is
              // already on.
              state.key_previous[c] = 0;
              state.key[c] = 1;
            } else {
              state.key[c] = 0;
            }
          }
        }
      } else if (command == 3) {
        next();
      }
      // Tested after the command has run: an empty log reads as one 0 and so still gets one frame
      // step.
      if (exhausted) {
        break;
      }
      command = next();
    }
  } catch (const ReadFailed&) {
  }
  output->flush();
  if (final_state != nullptr) {
    *final_state = state;
  }
  out = std::move(sink.bytes);
}

std::vector<uint8_t> random_log(uint32_t seed, int frames) {
  std::mt19937 random(seed);
  // Gives 0 to n - 1; n must be above 0.
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };
  std::vector<uint8_t> log;
  const auto write = [&](int port, int reg, int value) {
    log.push_back(static_cast<uint8_t>(port + 1));
    log.push_back(static_cast<uint8_t>(reg));
    log.push_back(static_cast<uint8_t>(value));
  };
  for (int frame = 0; frame < frames; ++frame) {
    // With the zeros of the second pick, about 31 frames in 100 get no writes.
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
        case 7:  // sampled drums: runs of one register, sometimes long
          for (int n = pick(4) == 0 ? pick(400) : 1; n > 0; --n) {
            write(0, 0x2A, pick(256));
          }
          break;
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
      // Up to 69 more frame ends, so a log can hold more than the frames asked for.
      log.insert(log.end(), static_cast<size_t>(pick(70)), 0);  // a pause
    }
  }
  return log;
}

}  // namespace convrt::testing
