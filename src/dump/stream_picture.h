#ifndef CONVRT_DUMP_STREAM_PICTURE_H_
#define CONVRT_DUMP_STREAM_PICTURE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "dump/stream_notes.h"
#include "format/channel_choice.h"

namespace convrt::dump {

/// The most bytes a picture can take, whatever the stream and the options:
/// every line of it is bounded, and so is the number of lines.
inline constexpr size_t kMaxPictureBytes = 2 * 1024 * 1024;

inline constexpr int kMinPictureWidth = 200;
inline constexpr int kMaxPictureWidth = 20'000;
inline constexpr int kMinPictureHeight = 200;
inline constexpr int kMaxPictureHeight = 10'000;

/// What a picture shows, and how large.
struct PictureOptions {
  int width = 1400;            ///< kMinPictureWidth to kMaxPictureWidth.
  int height = 640;            ///< kMinPictureHeight to kMaxPictureHeight.
  uint64_t from = 0;           ///< The first frame drawn, counted from 0.
  std::optional<uint64_t> to;  ///< The frame after the last one drawn; the end when not given.
  bool lanes = false;          ///< Grey lanes for what the stream leaves out.
  /// The log's channels in the stream's five, which the legend names; the
  /// one left out has the first grey lane.
  format::ChannelChoice channels;
};

/// What the stream leaves out of a log, each drawn in a grey lane of its own.
enum class Lane : uint8_t { kFmLeftOut, kDac, kPsgTones, kPsgNoise };
inline constexpr int kLanes = 4;

/// What the title names: the file, and for a log its title tags.
struct PictureTitle {
  std::string name;
  std::vector<std::string> tags;  ///< Not yet made safe; empty ones are left out.
};

/// The notes of a stream and the lanes of its log, gathered as they are read
/// once, in fixed memory: for each channel and lane a row of time columns,
/// each holding the note that sounds longest in it. When a note ends beyond
/// the last column, neighbouring columns merge in pairs and each then covers
/// twice as many frames. Only what falls in the window is kept.
class StreamPicture {
 public:
  explicit StreamPicture(const PictureOptions& options);

  void add_note(const Note& note);
  /// `lane` plays in the frames from `from` up to, not including, `to`.
  void add_lane(Lane lane, uint64_t from, uint64_t to);

  /// Writes the picture of `frames` frames (taken as the end of the last note
  /// or lane if that is later): one colour per channel, time along x, notes
  /// along y with a row per semitone, loudness as the bars' strength and
  /// thickness, the title and legends. Within one pixel column each channel
  /// shows its longest note; when the bars would not fit the bound, cells of
  /// several pixels do. Returns an empty text, or, when the window holds no
  /// frame, says why and writes nothing.
  std::string write(uint64_t frames, const PictureTitle& title, std::ostream& svg);

  /// How many frames a column covers now.
  [[nodiscard]] uint64_t frames_per_column() const { return uint64_t{1} << shift_; }
  /// Columns a row holds: twice the plot's pixel columns, so that a column is
  /// never wider than a pixel once the window fills the row.
  [[nodiscard]] size_t columns() const { return columns_per_row_; }

 private:
  /// The note that sounds longest in a column, as far as merging can tell:
  /// merged columns keep the longer of their two notes, or add them up when
  /// they are the same note. A lane's note has period 0.
  struct Column {
    uint64_t frames = 0;  ///< How long the note sounds in the column; 0 for none.
    int period = 0;
    int level = 0;
    void merge(const Column& other);
  };
  /// A run of neighbouring cells with one note, in frames of the window.
  struct Bar {
    size_t row;
    Column note;
    uint64_t from;
    uint64_t to;
  };

  /// Adds a note to row `row` in absolute frames, cut at the window's edges.
  /// Returns whether any of it falls in the window.
  bool add(size_t row, uint64_t from, uint64_t to, int period, int level);
  /// Merges columns in pairs until frame `frame` of the window falls within the row.
  void cover(uint64_t frame);
  /// The bars of every row, for a window of `span` frames: the columns that
  /// fall in one of `cell_count` cells across merged.
  [[nodiscard]] std::vector<Bar> bars(uint64_t span, double cell_count) const;

  PictureOptions options_;
  size_t columns_per_row_;
  size_t rows_;
  std::vector<Column> columns_;  ///< columns_per_row_ a row: channels 1 to 5, then the lanes.
  int shift_ = 0;                ///< A column covers 2^shift_ frames.
  int lowest_ = 0;               ///< The lowest and highest period in the window; 0 for none yet.
  int highest_ = 0;
  uint64_t end_ = 0;  ///< Where the last note or lane ends, in absolute frames.
};

/// Draws an event stream, read once (a pipe will do) in fixed memory, within
/// `kMaxPictureBytes`. Returns the stream's fault or the window's (nothing is
/// written then), or an empty text; `window_fault` tells which.
std::string draw_stream(base::ByteSource& stream, const PictureOptions& options, const PictureTitle& title,
                        std::ostream& svg, bool* window_fault = nullptr);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_PICTURE_H_
