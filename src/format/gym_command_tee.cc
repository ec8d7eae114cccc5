#include "format/gym_command_tee.h"

#include <algorithm>

namespace convrt::format {

void GymCommandTee::write(const uint8_t* data, size_t size) {
  next_.write(data, size);
  const uint8_t* const end = data + size;
  if (!started_ && data != end) {
    started_ = true;
    header_left_ = *data == kHeaderMark ? kHeaderSize : 0;
  }
  const size_t skipped = std::min(header_left_, size);
  header_left_ -= skipped;
  for (const uint8_t* p = data + skipped; p != end; ++p) {
    command_[have_++] = *p;
    if (have_ == kGymCommandShapes[command_[0]].length) {
      take(command_.data(), GymCommand::kWhole);
      have_ = 0;
    }
  }
}

void GymCommandTee::finish() {
  if (have_ == 0) {
    visitor_.command(kImplicitFrameEndCommand);
    return;
  }
  // Operands read past the end are 0, as the reader reads them.
  std::fill(command_.begin() + static_cast<std::ptrdiff_t>(have_), command_.end(), 0);
  take(command_.data(), GymCommand::kCut);
  have_ = 0;
}

void GymCommandTee::take(const uint8_t* bytes, GymCommand::End end) {
  GymCommand command = command_of(bytes, kGymCommandShapes[bytes[0]].length);
  command.end = end;
  visitor_.command(command);
}

}  // namespace convrt::format
