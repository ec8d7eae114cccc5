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
        bytes.push_back(format::kFrameEnd);
        break;
      case format::kWritePort0:
      case format::kWritePort1:
        bytes.insert(bytes.end(), {command.code, command.reg, command.value});
        break;
      case format::kWritePsg:
        bytes.insert(bytes.end(), {command.code, command.value});
        break;
      default:
        break;
    }
  }
  std::vector<uint8_t> bytes;
};

/// FILE's replay, and how many frames the song lasts.
struct Replayed {
  std::vector<uint8_t> vgm;
  uint64_t frames = 0;
  std::vector<std::string> warnings;
};

/// The replay of a stream: FILE's, or the one `converted` made of it.
Replayed replay_of(base::ByteSource& stream, replay::Gd3Texts tags, const replay::ReplayOptions& options) {
  Replayed out;
  base::VectorSink vgm;
  const replay::ReplayResult result = replay::replay_stream(stream, vgm, tags, options);
  out.vgm = std::move(vgm.bytes);
  out.frames = result.frames;
  if (!result.warning.empty()) {
    out.warnings.push_back(result.warning);
  }
  return out;
}

/// Converts a log, keeping its stream and, when asked, its commands.
ConvertedLog convert_log(PlayedFile& in, base::VectorSink& stream, GymCommandCollector* commands) {
  return convert_whole_log(in.file, in.read, stream, commands);
}

replay::Gd3Texts log_tags(const ConvertedLog& converted, const std::string& name) {
  replay::Gd3Texts tags = converted.gd3;
  tags[0] = (tags[0].empty() ? name : tags[0]) + kReplayTitle;
  return tags;
}

Replayed replay_file(PlayedFile& in, const replay::ReplayOptions& options, GymCommandCollector* commands,
                     uint64_t* log_frames) {
  if (in.stream) {
    replay::Gd3Texts tags{};
    tags[0] = in.name + kReplayTitle;
    return replay_of(in.file, tags, options);
  }
  base::VectorSink stream;
  const ConvertedLog converted = convert_log(in, stream, commands);
  if (log_frames != nullptr) {
    *log_frames = converted.frame_ends;
  }
  base::SpanSource source(stream.bytes);
  Replayed replayed = replay_of(source, log_tags(converted, in.name), options);
  replayed.warnings.insert(replayed.warnings.begin(), converted.warnings.begin(), converted.warnings.end());
  return replayed;
}

}  // namespace

std::vector<std::string> write_replay(PlayedFile& in, base::ByteSink& out) {
  const Replayed replayed = replay_file(in, {}, nullptr, nullptr);
  out.write(replayed.vgm.data(), replayed.vgm.size());
  return replayed.warnings;
}

std::vector<std::string> write_wav(PlayedFile& in, bool kept, const SoundWindow& window, base::ByteSink& out,
                                   std::string& window_fault, const sound::Progress& progress) {
  std::vector<uint8_t> log;
  sound::LogFormat format = sound::LogFormat::kVgm;
  uint64_t frames = 0;
  std::vector<std::string> warnings;
  if (in.stream || kept) {
    // Played on to the end of its last frame, where the conversion stops.
    Replayed replayed = replay_file(in, {replay::kSamplesPerFrame}, nullptr, &frames);
    frames = std::max(frames, replayed.frames);
    log = std::move(replayed.vgm);
    warnings = std::move(replayed.warnings);
  } else {
    GymCommandCollector commands;
    base::VectorSink stream;
    const ConvertedLog converted = convert_log(in, stream, &commands);
    frames = converted.frame_ends;
    log = std::move(commands.bytes);
    format = sound::LogFormat::kGym;
    warnings = converted.warnings;
  }
  if (window.from > 0 && window.from >= frames) {
    window_fault = "--from " + base::duration(window.from) + " is at or past the end, " +
                   base::duration(frames) + " (" + std::to_string(frames) + " frames): nothing to render";
    return warnings;
  }
  const uint64_t to = std::min(window.to.value_or(frames), frames);
  sound::render_wav(log, format, window.from * replay::kSamplesPerFrame, to * replay::kSamplesPerFrame, out,
                    progress);
  return warnings;
}

}  // namespace convrt::dump
