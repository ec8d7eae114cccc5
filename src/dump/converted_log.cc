#include "dump/converted_log.h"

#include "convert/conversion.h"
#include "logs/opened_log.h"
#include "logs/raw_log.h"
#include "logs/vgm/vgm_warnings.h"

namespace convrt::dump {

namespace {

/// Counts the frame ends, and shows each command to the caller's visitor.
class FrameEndCounter : public format::GymCommandVisitor {
 public:
  FrameEndCounter(format::GymCommandVisitor* next, uint64_t& frame_ends)
      : next_(next), frame_ends_(frame_ends) {}
  void command(const format::GymCommand& command) override {
    frame_ends_ += command.code == format::kFrameEnd ? 1 : 0;
    if (next_ != nullptr) {
      next_->command(command);
    }
  }

 private:
  format::GymCommandVisitor* next_;
  uint64_t& frame_ends_;
};

}  // namespace

ConvertedLog convert_whole_log(base::ByteSource& log, const logs::ReadOptions& options,
                               base::ByteSink& stream, format::GymCommandVisitor* commands) {
  ConvertedLog result;
  logs::OpenedLog opened(log, options);
  // The converter reads exactly what --raw-log writes, as it would read the
  // file --raw-log makes; the visitor sees the commands as it reads them.
  convert::ConversionSink conversion(stream);
  FrameEndCounter counter(commands, result.frame_ends);
  format::GymCommandTee tee(conversion, conversion, counter);
  result.warnings = logs::vgm::warning_texts(logs::read_commands(opened, tee, tee));
  tee.finish();
  conversion.finish();
  if (logs::vgm::VgmReader* reader = opened.vgm()) {
    result.kind = "VGM log";
    if (const auto& tags = reader->tags()) {
      result.tags = {tags->texts[0], tags->texts[2], tags->texts[6]};
    }
  } else {
    result.kind = opened.kind() == format::LogKind::kGymx ? "GYMX log" : "GYM log";
    if (const logs::GymxHeader* header = opened.gymx()) {
      result.tags = {header->song, header->game};
    }
  }
  if (opened.inflated()) {
    result.kind += ", gzipped";
  }
  return result;
}

}  // namespace convrt::dump
