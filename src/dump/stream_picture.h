#ifndef CONVRT_DUMP_STREAM_PICTURE_H_
#define CONVRT_DUMP_STREAM_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/byte_source.h"

namespace convrt::dump {

/// The most bytes a picture can take, whatever the stream: every line of it
/// is bounded, and so is the number of lines.
inline constexpr size_t kMaxPictureBytes = 2 * 1024 * 1024;

/// The notes of a stream, gathered as it is read once, in fixed memory: for
/// each channel a row of time columns, each holding the note that sounds
/// longest in it. When a note ends beyond the last column, neighbouring
/// columns merge in pairs and each then covers twice as many frames.
class StreamPicture {
 public:
  /// Twice the picture's pixel columns, so that a column is never wider than
  /// a pixel once the stream fills the row.
  static constexpr size_t kColumns = 2600;

  StreamPicture();

  /// Channel `channel` (1 to 5) sounds `period` at `level` in the frames
  /// from `from` up to, not including, `to`.
  void add_note(int channel, uint64_t from, uint64_t to, int period, int level);

  /// Writes the picture of a stream of `frames` frames (taken as the end of
  /// the last note if that is later), merging whatever falls within one pixel
  /// column.
  void write(uint64_t frames, std::ostream& svg);

  [[nodiscard]] uint64_t frames_per_column() const { return uint64_t{1} << shift_; }

 private:
  /// The note that sounds longest in a column, as far as merging can tell:
  /// merged columns keep the longer of their two notes, or add them up when
  /// they are the same note.
  struct Column {
    uint64_t frames = 0;  ///< How long the note sounds in the column; 0 for none.
    int period = 0;
    int level = 0;
    void merge(const Column& other);
  };

  /// Merges columns in pairs until frame `frame` falls within the row.
  void cover(uint64_t frame);

  std::vector<Column> columns_;  ///< kColumns a channel, channel 1 first.
  int shift_ = 0;                ///< A column covers 2^shift_ frames.
  int lowest_ = 1016;
  int highest_ = 26;
  bool any_ = false;
  uint64_t end_ = 0;  ///< Where the last note ends.
};

/// Draws a converted stream as SVG: one colour per channel, time along x,
/// pitch along y (from the period on a log scale, higher notes higher), a bar
/// from each key-on to its key-off with its opacity from the level, a time
/// axis in seconds and a legend. Reads the stream once, so a pipe will do, in
/// fixed memory; notes closer together than a pixel column are merged, the
/// column showing the channel's longest note, so the picture stays within
/// `kMaxPictureBytes`. Returns the stream's fault (nothing is written then),
/// or an empty text.
std::string draw_stream(base::ByteSource& stream, std::ostream& svg);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_PICTURE_H_
