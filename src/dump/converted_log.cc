#include "dump/converted_log.h"

#include "convert/conversion.h"
#include "format/dac_frames.h"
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

/// Hands the log to the conversion, and to another reader if given.
class BothReaders : public LogReader {
 public:
  BothReaders(convert::ConversionSink& conversion, LogReader* other)
      : conversion_(conversion), other_(other) {}
  void write(const uint8_t* data, size_t size) override {
    conversion_.write(data, size);
    if (other_ != nullptr) {
      other_->write(data, size);
    }
  }
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override {
    conversion_.command(offset, bytes, size, stream);
    if (other_ != nullptr) {
      other_->command(offset, bytes, size, stream);
    }
  }
  void stream_run(uint64_t offset, const format::StreamRun& run) override {
    conversion_.stream_run(offset, run);
    if (other_ != nullptr) {
      other_->stream_run(offset, run);
    }
  }

 private:
  convert::ConversionSink& conversion_;
  LogReader* other_;
};

}  // namespace

ConvertedLog convert_whole_log(base::ByteSource& log, const logs::ReadOptions& options,
                               base::ByteSink& stream, format::GymCommandVisitor* commands,
                               const format::ChannelChoice& channels, LogReader* reader) {
  ConvertedLog result;
  logs::OpenedLog opened(log, options);
  // The converter reads exactly what --raw-log writes, as it would read the
  // file --raw-log makes, with the writes moved for the channels chosen;
  // the visitor sees the commands as it reads them, before they are moved.
  convert::ConversionSink conversion(stream, channels);
  BothReaders readers(conversion, reader);
  FrameEndCounter counter(commands, result.frame_ends);
  format::DacFrames dac;
  format::VisitorPair visitors(counter, dac);
  format::GymCommandTee tee(readers, readers, visitors);
  result.warnings = logs::vgm::warning_texts(logs::read_commands(opened, tee, tee));
  tee.finish();
  conversion.finish();
  if (const int place = channels.place_of(format::kChannels); place != 0 && dac.frames() > 0) {
    result.warnings.push_back(format::sampled_channel6_warning(dac, place));
  }
  if (logs::vgm::VgmReader* vgm = opened.vgm()) {
    result.kind = "VGM log";
    if (const auto& tags = vgm->tags()) {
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
