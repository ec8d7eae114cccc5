#include "format/gym_command_tee.h"

namespace convrt::format {

void GymCommandTee::write(const uint8_t* data, size_t size) {
  next_.write(data, size);
  splitter_.feed(
      data, size, [](const uint8_t*, size_t) {},
      [this](const uint8_t* bytes) { take(bytes, GymCommand::kWhole); });
}

void GymCommandTee::finish() {
  if (splitter_.cut_size() == 0) {
    visitor_.command(kImplicitFrameEndCommand);
    return;
  }
  take(splitter_.cut(), GymCommand::kCut);
}

void GymCommandTee::take(const uint8_t* bytes, GymCommand::End end) {
  GymCommand command = command_of(bytes, kGymCommandShapes[bytes[0]].length);
  command.end = end;
  visitor_.command(command);
}

}  // namespace convrt::format
