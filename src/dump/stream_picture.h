#ifndef CONVRT_DUMP_STREAM_PICTURE_H_
#define CONVRT_DUMP_STREAM_PICTURE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "base/byte_source.h"
#include "base/error.h"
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

/// A window that starts at or past the end of what there is to draw: frame
/// `from` of `frames`. Nothing is written then.
struct EmptyWindow : base::Error {
  EmptyWindow(uint64_t from, uint64_t frames);
  uint64_t from;
  uint64_t frames;
};

/// The notes of a stream and the lanes of its log, gathered as they are read
/// once, in fixed memory: for each channel and lane a row of time columns,
/// each holding the note that sounds longest in it, and whether it is keyed
/// on there. When a note ends beyond the last column, neighbouring columns
/// merge in pairs and each then covers twice as many frames. Only what falls
/// in the window is kept.
class StreamPicture {
 public:
  explicit StreamPicture(const PictureOptions& options);

  void add_note(const Note& note);
  /// `lane` plays in the frames from `from` up to, not including, `to`.
  void add_lane(Lane lane, uint64_t from, uint64_t to);

  /// What is drawn lasts `frames` frames at least: the end of the stream or
  /// log, beyond its last note or lane.
  void last(uint64_t frames) { end_ = std::max(end_, frames); }

  /// Writes the picture: one colour per channel, time along x, notes along y
  /// with a row per semitone, loudness as the bars' strength and thickness,
  /// the title and legends, every text within the canvas and clear of the
  /// others. Within one pixel column each channel shows its longest note; a
  /// note keyed on again while it sounds starts a bar of its own, a pixel
  /// after the last; channels on one note share its row. When the bars would
  /// not fit the bound, cells of several pixels do. Throws EmptyWindow,
  /// having written nothing, when the window holds no frame.
  void write(const PictureTitle& title, std::ostream& svg);

  [[nodiscard]] const PictureOptions& options() const { return options_; }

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
    bool struck = false;  ///< The note is keyed on within the column.
    void merge(const Column& other);
  };
  /// A run of neighbouring cells with one note, in frames of the window.
  struct Bar {
    size_t row;
    Column note;  ///< Struck when its first cell is.
    uint64_t from;
    uint64_t to;
  };
  /// A bar as drawn: in pixels, in its part of its note's row.
  struct DrawnBar {
    size_t row;
    int note;  ///< Its note's row; none for a lane.
    int level;
    double left;
    double right;
    int part = 0;  ///< Of `parts` that share the note's row here, counted from the top.
    int parts = 1;
  };
  struct Layout;

  /// Adds a note to row `row` in absolute frames, cut at the window's edges.
  /// Returns whether any of it falls in the window.
  bool add(size_t row, uint64_t from, uint64_t to, int period, int level, bool struck);
  /// Merges columns in pairs until frame `frame` of the window falls within the row.
  void cover(uint64_t frame);

  /// The bars of every row, for a window of `span` frames: the columns that
  /// fall in one of `cell_count` cells across merged.
  [[nodiscard]] std::vector<Bar> bars(uint64_t span, double cell_count) const;
  /// Where everything goes; throws EmptyWindow when the window holds no frame.
  [[nodiscard]] Layout lay_out(const PictureTitle& title);
  /// The bars as drawn, in cells of as many pixels as it takes to stay
  /// within the bound.
  [[nodiscard]] std::vector<DrawnBar> bars_within_bound(const Layout& layout) const;
  /// Splits the bars where channels sound one note at once, each taking its
  /// part of the row; in rows, each in order of time.
  [[nodiscard]] static std::vector<DrawnBar> share_rows(std::vector<DrawnBar> drawn);
  void write_canvas(const Layout& layout, std::ostream& svg) const;
  void write_title(const Layout& layout, std::ostream& svg) const;
  void write_legends(const Layout& layout, std::ostream& svg) const;
  void write_rows(const Layout& layout, std::ostream& svg) const;
  void write_axis(const Layout& layout, std::ostream& svg) const;
  void write_lanes(const Layout& layout, std::ostream& svg) const;
  void write_bars(const Layout& layout, const std::vector<DrawnBar>& drawn, std::ostream& svg) const;

  PictureOptions options_;
  size_t columns_per_row_;
  size_t rows_;
  std::vector<Column> columns_;  ///< columns_per_row_ a row: channels 1 to 5, then the lanes.
  int shift_ = 0;                ///< A column covers 2^shift_ frames.
  int lowest_ = 0;               ///< The lowest and highest period in the window; 0 for none yet.
  int highest_ = 0;
  uint64_t end_ = 0;  ///< Where the last note or lane, or what is drawn, ends, in absolute frames.
};

/// Draws an event stream, read once (a pipe will do) in fixed memory, within
/// `kMaxPictureBytes`. Throws MalformedStream or EmptyWindow, having written
/// nothing.
void draw_stream(base::ByteSource& stream, const PictureOptions& options, const PictureTitle& title,
                 std::ostream& svg);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_PICTURE_H_
