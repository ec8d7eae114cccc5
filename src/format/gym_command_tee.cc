#include "format/gym_command_tee.h"

namespace convrt::format {

const uint8_t* GymCommandTee::Shower::walk(const uint8_t* p, const uint8_t* limit) {
  while (p < limit) {
    const size_t length = kGymCommandShapes[*p].length;
    visitor.command(command_of(p, length));
    p += length;
  }
  return p;
}

}  // namespace convrt::format
