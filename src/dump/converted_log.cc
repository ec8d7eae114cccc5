#include "dump/converted_log.h"

#include "base/byte_reader.h"
#include "convert/command_conversion.h"
#include "format/gym_command_reader.h"
#include "logs/opened_log.h"

namespace convrt::dump {

namespace {

/// Each command to the conversion and to the visitor, frame ends counted.
class CommandFork : public logs::vgm::GymCommandSink {
 public:
  CommandFork(convert::CommandConversion& conversion, CommandVisitor* visitor, uint64_t& frame_ends)
      : conversion_(conversion), visitor_(visitor), frame_ends_(frame_ends) {}

  void take(const format::GymCommand& command) {
    conversion_.take(command);
    if (visitor_ != nullptr) {
      visitor_->command(command);
    }
    frame_ends_ += command.code == format::kFrameEnd ? 1 : 0;
  }

  void command(uint64_t /*offset*/, const uint8_t* bytes, size_t size, int /*stream*/) override {
    take(format::command_of(bytes, size));
  }

 private:
  convert::CommandConversion& conversion_;
  CommandVisitor* visitor_;
  uint64_t& frame_ends_;
};

}  // namespace

ConvertedLog convert_whole_log(base::ByteSource& log, const logs::ReadOptions& options,
                               base::ByteSink& stream, CommandVisitor* commands) {
  ConvertedLog result;
  logs::OpenedLog opened(log, options);
  convert::CommandConversion conversion(stream);
  CommandFork fork(conversion, commands, result.frame_ends);
  if (logs::vgm::VgmReader* reader = opened.vgm()) {
    result.kind = "VGM log";
    result.warnings = reader->convert(fork);
    // The commands a VGM becomes are whole, and their first is no header
    // mark: read as a raw log, they end with the implicit frame end.
    fork.take(format::kImplicitFrameEndCommand);
    if (const auto& tags = reader->tags()) {
      result.tags = {tags->texts[0], tags->texts[2], tags->texts[6]};
    }
  } else {
    result.kind = opened.kind() == format::LogKind::kGymx ? "GYMX log" : "GYM log";
    if (const logs::GymxHeader* header = opened.gymx()) {
      result.tags = {header->song, header->game};
    }
    base::ByteReader input(*opened.gym_commands());
    format::GymCommandReader commands_read(input);
    format::GymCommand command;
    while (commands_read.next(command)) {
      fork.take(command);
    }
  }
  if (opened.inflated()) {
    result.kind += ", gzipped";
  }
  conversion.flush();
  return result;
}

}  // namespace convrt::dump
