#include "dump/replay_file.h"

#include <algorithm>

#include "base/memory_bytes.h"
#include "base/text_format.h"
#include "dump/converted_log.h"
#include "format/gym_command.h"
#include "replay/replay.h"

namespace convrt::dump {

namespace {

constexpr const char* kReplayTitle = " (replay of the event stream)";

/// Keeps a log's GYM commands whole, for an emulator that takes its input
/// at once: frame ends, writes and PSG writes, without the bytes that are
/// no command.
class GymCommandCollector : public format::GymCommandVisitor {
 public:
  void command(const format::GymCommand& command) override {
    switch (command.code) {
      case format::kFrameEnd:
      case format::kWritePort0:
      case format::kWritePort1: {
        const uint8_t bytes[] = {command.code, command.reg, command.value};
        commands.write(bytes, command.code == format::kFrameEnd ? 1 : 3);
        break;
      }
      case format::kWritePsg: {
        const uint8_t bytes[] = {command.code, command.value};
        commands.write(bytes, 2);
        break;
      }
      default:
        break;
    }
  }
  sound::LogBytes commands;
};

class NullSink : public base::ByteSink {
 public:
  void write(const uint8_t* /*data*/, size_t /*size*/) override {}
};

/// What a replay told: how many frames the song lasts, and its warnings.
struct Replayed {
  uint64_t frames = 0;
  std::vector<std::string> warnings;
};

/// Replays a stream, FILE's or the one a log's conversion made, into `vgm`.
Replayed replay_of(base::ByteSource& stream, const replay::Gd3Texts& tags,
                   const replay::ReplayOptions& options, base::ByteSink& vgm) {
  const replay::ReplayResult result = replay::replay_stream(stream, vgm, tags, options);
  Replayed out{result.frames, {}};
  if (!result.warning.empty()) {
    out.warnings.push_back(result.warning);
  }
  return out;
}

replay::Gd3Texts log_tags(const ConvertedLog& converted, const std::string& name) {
  replay::Gd3Texts tags = converted.gd3;
  tags[0] = (tags[0].empty() ? name : tags[0]) + kReplayTitle;
  return tags;
}

/// FILE's replay into `vgm`; `log_frames`, if given, gets a log's frame ends.
Replayed replay_file(PlayedFile& in, const replay::ReplayOptions& options, base::ByteSink& vgm,
                     uint64_t* log_frames) {
  if (in.stream) {
    replay::Gd3Texts tags{};
    tags[0] = in.name + kReplayTitle;
    return replay_of(in.file, tags, options, vgm);
  }
  base::VectorSink stream;
  const ConvertedLog converted = convert_whole_log(in.file, in.read, stream, nullptr, in.channels);
  if (log_frames != nullptr) {
    *log_frames = converted.frame_ends;
  }
  base::SpanSource source(stream.bytes);
  Replayed replayed = replay_of(source, log_tags(converted, in.name), options, vgm);
  replayed.warnings.insert(replayed.warnings.begin(), converted.warnings.begin(), converted.warnings.end());
  return replayed;
}

}  // namespace

std::vector<std::string> write_replay(PlayedFile& in, base::ByteSink& out) {
  return replay_file(in, {}, out, nullptr).warnings;
}

WrittenWav write_wav(PlayedFile& in, bool kept, const SoundWindow& window, base::ByteSink& out,
                     const sound::Progress& progress) {
  sound::LogBytes log;
  sound::LogFormat format = sound::LogFormat::kVgm;
  uint64_t frames = 0;
  std::vector<std::string> warnings;
  if (in.stream || kept) {
    // Played on to the end of its last frame, where the conversion stops.
    Replayed replayed = replay_file(in, {replay::kSamplesPerFrame}, log, &frames);
    frames = std::max(frames, replayed.frames);
    warnings = std::move(replayed.warnings);
  } else {
    // Only the commands are kept: the stream is not played.
    GymCommandCollector commands;
    NullSink stream;
    const ConvertedLog converted = convert_whole_log(in.file, in.read, stream, &commands);
    frames = converted.frame_ends;
    log = std::move(commands.commands);
    format = sound::LogFormat::kGym;
    warnings = converted.warnings;
  }
  if (window.from > 0 && window.from >= frames) {
    return {std::move(warnings), EmptyWindow(window.from, frames)};
  }
  const uint64_t to = std::min(window.to.value_or(frames), frames);
  sound::render_wav(std::move(log), format, window.from * replay::kSamplesPerFrame,
                    to * replay::kSamplesPerFrame, out, progress);
  return {std::move(warnings), std::nullopt};
}

}  // namespace convrt::dump
