#include "dump/converted_log.h"

#include "convert/conversion.h"
#include "format/dac_frames.h"
#include "logs/opened_log.h"
#include "logs/raw_log.h"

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

/// Hands the log's bytes to the conversion, and to another sink if given.
class BothSinks : public base::ByteSink {
 public:
  BothSinks(base::ByteSink& first, base::ByteSink* second) : first_(first), second_(second) {}
  void write(const uint8_t* data, size_t size) override {
    first_.write(data, size);
    if (second_ != nullptr) {
      second_->write(data, size);
    }
  }

 private:
  base::ByteSink& first_;
  base::ByteSink* second_;
};

}  // namespace

ConvertedLog convert_whole_log(base::ByteSource& log, const logs::ReadOptions& options,
                               base::ByteSink& stream, format::GymCommandVisitor* commands,
                               const format::ChannelChoice& channels, base::ByteSink* command_bytes) {
  ConvertedLog result;
  logs::OpenedLog opened(log, options);
  // The converter reads exactly what --raw-log writes, as it would read the
  // file --raw-log makes, with the writes moved for the channels chosen;
  // the visitor sees the commands as it reads them, before they are moved.
  convert::ConversionSink conversion(stream, channels);
  BothSinks sinks(conversion, command_bytes);
  FrameEndCounter counter(commands, result.frame_ends);
  format::DacFrames dac;
  format::VisitorPair visitors(counter, dac);
  format::GymCommandTee tee(sinks, visitors);
  result.warnings = logs::write_raw_log(opened, tee);
  tee.finish();
  conversion.finish();
  if (const int place = channels.place_of(format::kChannels); place != 0 && dac.frames() > 0) {
    result.warnings.push_back(format::sampled_channel6_warning(dac, place));
  }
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
