#ifndef CONVRT_TESTS_SUPPORT_COMMAND_BYTES_H_
#define CONVRT_TESTS_SUPPORT_COMMAND_BYTES_H_

#include <cstdint>
#include <vector>

#include "format/gym_command_sink.h"

namespace convrt::testing {

/// Collects the commands one by one, as a sink that takes no runs does.
class CommandBytes : public format::GymCommandSink {
 public:
  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    gym.insert(gym.end(), bytes, bytes + size);
  }
  std::vector<uint8_t> gym;
};

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_COMMAND_BYTES_H_
