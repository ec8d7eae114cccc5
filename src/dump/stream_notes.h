#ifndef CONVRT_DUMP_STREAM_NOTES_H_
#define CONVRT_DUMP_STREAM_NOTES_H_

#include <array>
#include <cstdint>
#include <functional>

#include "base/byte_source.h"
#include "base/error.h"
#include "format/event_codes.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

/// A stretch of frames in which a channel sounds one period at one level,
/// keyed on, from frame `from` (counted from 0) up to, not including, `to`.
struct Note {
  int channel;
  uint64_t from;
  uint64_t to;
  int period;
  int level;
  bool struck = false;  ///< Keyed on at `from`, not a change of period or level while it sounds.
};

/// Follows a stream's items and tells each note once it ends. A key-on starts
/// a new note, struck, also on a sounding channel; a period of 0 sounds
/// nothing.
class NoteTracker : public format::StreamItemSink {
 public:
  explicit NoteTracker(std::function<void(const Note&)> notes) : notes_(std::move(notes)) {}

  void item(const format::StreamItem& item) override;
  /// `markers` idle markers in a row.
  void idle(uint64_t markers);
  /// The end of the stream: the notes still sounding end there.
  void end();
  /// The frames the stream represents so far.
  [[nodiscard]] uint64_t frames() const { return frames_; }

 private:
  struct Voice {
    bool on = false;
    int period = 0;
    int level = 0;
    uint64_t since = 0;
    bool struck = false;  ///< Keyed on since `since`, and not sounded yet.
  };
  void close(int channel, uint64_t at);

  std::function<void(const Note&)> notes_;
  std::array<Voice, format::kConvertedChannels + 1> voices_{};
  uint64_t frames_ = 0;
  uint64_t at_ = 0;  ///< The frame the current record stands for.
};

/// A fault of a stream's bytes, as the stream's reader tells it.
struct MalformedStream : base::DataError {
  using DataError::DataError;
};

/// Reads a stream into `notes` from its start, taking runs of idle markers
/// at once. Throws MalformedStream at a fault, once the notes before it
/// have ended.
void read_notes(base::ByteSource& stream, NoteTracker& notes);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_NOTES_H_
