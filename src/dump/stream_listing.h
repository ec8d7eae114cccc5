#ifndef CONVRT_DUMP_STREAM_LISTING_H_
#define CONVRT_DUMP_STREAM_LISTING_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "base/byte_source.h"
#include "convert/converter_state.h"
#include "dump/stream_notes.h"
#include "format/event_codes.h"
#include "format/event_stream_reader.h"

namespace convrt::dump {

/// What a whole stream holds.
struct StreamSummary {
  uint64_t frames = 0;  ///< Frames represented: records, and the frames markers count.
  uint64_t bytes = 0;
  uint64_t records = 0;
  uint64_t idle_markers = 0;
  std::array<std::array<uint64_t, format::kEventKinds>, format::kConvertedChannels + 1>
      events{};  ///< [channel][kind]
  std::array<uint64_t, format::kConvertedChannels + 1> key_ons{};
  /// The lowest and highest period that sounds in each channel; 0 for none.
  std::array<int, format::kConvertedChannels + 1> lowest_period{};
  std::array<int, format::kConvertedChannels + 1> highest_period{};
  std::string error;      ///< Empty for a well-formed stream.
  bool preamble = false;  ///< Whether it began with the stream's preamble.
};

/// Counts a stream's items into its summary as they come.
class StreamCounter : public format::StreamItemSink {
 public:
  StreamCounter();
  void item(const format::StreamItem& item) override;
  /// The end of the stream, after `bytes` bytes.
  StreamSummary& finish(uint64_t bytes);
  [[nodiscard]] const StreamSummary& summary() const { return summary_; }

 private:
  StreamSummary summary_;
  NoteTracker notes_;
};

enum class StreamView : uint8_t { kListing, kSummary, kCheck };

/// Reads a stream from its start. The listing is written as the stream is
/// read, so a malformed stream is listed up to its fault.
StreamSummary read_stream(base::ByteSource& stream, std::ostream& out, StreamView view);

/// Writes one row of a summary's table: its title, then a column for each
/// channel from 1 to `channels`.
void write_row(std::ostream& out, const char* title, int channels,
               const std::function<std::string(int)>& cell);

/// Writes a well-formed stream's summary under the line that names its file
/// (`what` says what it is); `log_frame_ends`, for a log converted to give
/// the stream, counts the log's frame ends.
void write_summary(const StreamSummary& summary, const std::string& name, const std::string& what,
                   std::optional<uint64_t> log_frame_ends, std::ostream& out);

/// The values that an operand stands for: those of the value's whole range
/// (attack, decay1 and release 0 to 31, decay2 0 to 44, sustain 0 to 127)
/// whose operand it is. Operands may take any byte, so the range may be empty
/// (`lowest > highest`): a release operand that is not a multiple of 8, say.
struct OperandValues {
  int lowest;
  int highest;
};
OperandValues values_of(format::EventKind kind, int operand);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_STREAM_LISTING_H_
