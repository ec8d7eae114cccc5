#ifndef CONVRT_DUMP_REPLAY_FILE_H_
#define CONVRT_DUMP_REPLAY_FILE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "dump/stream_picture.h"
#include "format/channel_choice.h"
#include "logs/read_options.h"
#include "sound/wav_render.h"

namespace convrt::dump {

/// What a replay or a sound is made of: an event stream, or a log that is
/// converted first.
struct PlayedFile {
  base::ByteSource& file;
  bool stream;       ///< Whether FILE is an event stream.
  std::string name;  ///< FILE's name without its folders: a stream's title.
  logs::ReadOptions read;
  /// The log's channels in its stream's five, as convrt-batch --channels
  /// chooses them: for a replay of a log's stream, not for the log's own sound.
  format::ChannelChoice channels;
};

/// --replay: the VGM log that plays FILE's event stream back and converts to
/// it again, for `out`. Returns the warnings: a log's, then the replay's.
/// Faults of FILE's data are thrown.
std::vector<std::string> write_replay(PlayedFile& in, base::ByteSink& out);

/// The part of the song a WAV holds, in frames.
struct SoundWindow {
  uint64_t from = 0;
  std::optional<uint64_t> to;
};

/// What --wav did: the warnings of FILE, and `empty` when the window holds
/// no frame, so that nothing was written.
struct WrittenWav {
  std::vector<std::string> warnings;
  std::optional<EmptyWindow> empty;
};

/// --wav: a stream's replay, or a log as the chip plays it (all of it; with
/// `kept`, its stream's replay), as a WAV for `out`.
WrittenWav write_wav(PlayedFile& in, bool kept, const SoundWindow& window, base::ByteSink& out,
                     const sound::Progress& progress);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_REPLAY_FILE_H_
