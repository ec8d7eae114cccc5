#include "convert/command_conversion.h"

#include "format/event_codes.h"

namespace convrt::convert {

CommandConversion::CommandConversion(base::ByteSink& output) : writer_(output), feed_(state_, writer_) {
  for (int i = 0; i < format::kPreambleSize; ++i) {
    writer_.put(0);
  }
}

void CommandConversion::take(const uint8_t* bytes, size_t size) {
  format::GymCommand command;
  command.code = bytes[0];
  if (size == 3) {
    command.reg = bytes[1];
    command.value = bytes[2];
  } else if (size == 2) {
    command.value = bytes[1];
  }
  feed_.take(command);
}

void CommandConversion::end() {
  format::GymCommand frame_end;
  frame_end.code = format::kFrameEnd;
  frame_end.end = format::GymCommand::kImplicitFrameEnd;
  feed_.take(frame_end);
  flush();
}

}  // namespace convrt::convert
