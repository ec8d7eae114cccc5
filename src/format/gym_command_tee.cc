/*
 * Turns buffered bytes and stream runs into single commands for the visitor, keeping their order.
 */
#include "format/gym_command_tee.h"

namespace convrt::format {

const uint8_t* GymCommandTee::Shower::walk(const uint8_t* p, const uint8_t* limit) {
  while (p < limit) {
    const size_t length = kGymCommandShapes[*p].length;
    visitor.command(command_of(p, length));
    // A three-byte command at `limit - 1` makes this return `limit + 2`.
    p += length;
  }
  return p;
}

void GymCommandTee::stream_run(uint64_t offset, const StreamRun& run) {
  next_commands_.stream_run(offset, run);
  GymCommand command;
  command.code = run.head[0];
  // With size 2, the value takes the place of `head[1]`.
  if (run.size == 3) {
    command.reg = run.head[1];
  }
  for (uint64_t i = 0; i < run.count; ++i) {
    command.value = run.value(i);
    shower_.visitor.command(command);
  }
}

}  // namespace convrt::format
