// The inspector meets malformed files by design: any bytes, read as a stream
// (every view, and the picture) and as a log (headers, packed commands),
// and as a VGM or VGZ (with its loops), give a listing or a clear error,
// never a fault. The batch converter's one pass over any log writes what the
// two steps write: its raw log, then the converter on it; with a choice of
// channels too, the raw log's writes moved. The size picks the choice. The
// replay of any stream that it does not warn of, and of every stream a log
// gives, converts back to that stream.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <vector>

#include "base/error.h"
#include "convert/conversion.h"
#include "dump/channel_counts.h"
#include "dump/converted_log.h"
#include "dump/log_listing.h"
#include "dump/log_picture.h"
#include "dump/stream_listing.h"
#include "dump/stream_picture.h"
#include "files/file_source.h"
#include "format/channel_choice.h"
#include "format/channel_filter.h"
#include "format/event_stream_reader.h"
#include "logs/raw_log.h"
#include "replay/replay.h"
#include "support/memory_bytes.h"

namespace {

/// Thrown once a run has written more than the target keeps: a VGM stream at
/// a huge rate may rightly make gigabytes, which is no fault to look for.
struct OutputCapReached {};
constexpr size_t kOutputCap = 16 << 20;

/// Keeps what is written, up to the cap.
class CappedSink : public convrt::base::ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override {
    if (bytes.size() + size > kOutputCap) {
      throw OutputCapReached{};
    }
    bytes.insert(bytes.end(), data, data + size);
  }
  std::vector<uint8_t> bytes;
};

class CappedText : public std::streambuf {
 protected:
  int_type overflow(int_type ch) override {
    count(1);
    return ch;
  }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override {
    count(static_cast<size_t>(n));
    return n;
  }

 private:
  void count(size_t n) {
    written_ += n;
    if (written_ > kOutputCap) {
      throw OutputCapReached{};
    }
  }
  size_t written_ = 0;
};

/// Replays `stream` and converts the replay back: the same stream, unless
/// the replay warns (which it may only where `from_log` is false, or for the
/// preamble alone).
void check_round_trip(std::span<const uint8_t> stream, bool from_log) {
  convrt::MemorySource source(stream);
  CappedSink vgm;
  convrt::replay::ReplayResult result;
  try {
    result = convrt::replay::replay_stream(source, vgm, {});
  } catch (const convrt::base::DataError&) {
    if (from_log) {
      __builtin_trap();  // a stream the converter wrote is well formed
    }
    return;
  }
  const bool preamble_alone = stream.size() == 5;
  if (!result.warning.empty()) {
    if (from_log && !preamble_alone) {
      __builtin_trap();
    }
    return;
  }
  convrt::MemorySource log(vgm.bytes);
  CappedSink back;
  convrt::convert::ConversionSink conversion(back);
  convrt::logs::ReadOptions unbounded;
  unbounded.max_output = 0;
  convrt::logs::write_raw_log(log, conversion, unbounded);
  conversion.finish();
  if (!std::equal(stream.begin(), stream.end(), back.bytes.begin(), back.bytes.end())) {
    __builtin_trap();
  }
}

/// The lists a run may pick: the converter's own, channel 6 in a place, every
/// channel moved.
const std::array<convrt::format::ChannelChoice, 4> kChoices = {
    convrt::format::ChannelChoice(), convrt::format::ChannelChoice({1, 2, 3, 4, 6}),
    convrt::format::ChannelChoice({6, 5, 4, 3, 2}), convrt::format::ChannelChoice({3, 6, 1, 5, 2})};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  try {
    check_round_trip(bytes, false);
  } catch (const OutputCapReached&) {
  }
  const convrt::format::ChannelChoice& channels = kChoices[size / 3 % kChoices.size()];
  for (const auto view : {convrt::dump::StreamView::kListing, convrt::dump::StreamView::kSummary}) {
    convrt::MemorySource source(bytes, 1 + size % 5);
    std::ostringstream out;
    convrt::dump::read_stream(source, out, view);
  }
  {
    // The size picks the picture's size and window, so every choice is met.
    convrt::dump::PictureOptions options;
    options.width = convrt::dump::kMinPictureWidth + static_cast<int>(size % 7) * 3000;
    options.height = convrt::dump::kMinPictureHeight + static_cast<int>(size % 5) * 2000;
    options.from = size % 3 == 0 ? 0 : size % 600;
    options.channels = channels;
    if (size % 4 == 1) {
      options.to = options.from + 1 + size % 1000;
    }
    convrt::MemorySource source(bytes, 1 + size % 7);
    std::ostringstream svg;
    try {
      convrt::dump::draw_stream(source, options, convrt::dump::PictureTitle{"fuzz", {}}, svg);
    } catch (const convrt::base::Error&) {
    }
    if (svg.str().size() > convrt::dump::kMaxPictureBytes) {
      __builtin_trap();
    }
    convrt::MemorySource log(bytes, 1 + size % 7);
    std::ostringstream log_svg;
    try {
      options.lanes = true;
      convrt::dump::StreamPicture picture(options);
      const convrt::dump::ConvertedLog converted = convrt::dump::gather_log(log, {}, picture);
      picture.write(convrt::dump::PictureTitle{"fuzz", converted.tags}, log_svg);
    } catch (const convrt::base::Error&) {
    }
    if (log_svg.str().size() > convrt::dump::kMaxPictureBytes) {
      __builtin_trap();
    }
  }
  try {
    // The summary of a log: its stream of the channels chosen, and each of
    // its channels counted.
    convrt::MemorySource log(bytes, 1 + size % 13);
    convrt::dump::StreamCounter counter;
    convrt::format::EventStreamParser parser(counter);
    convrt::dump::ChannelCounter counts;
    convrt::dump::convert_whole_log(log, {}, parser, nullptr, channels, &counts);
    std::ostringstream out;
    convrt::dump::write_log_channels(counts.finish(), channels, out);
    if (!parser.finish()) {
      __builtin_trap();
    }
  } catch (const convrt::base::Error&) {
  }
  // A log, and the same bytes behind a header announcing packed commands.
  std::vector<uint8_t> packed(428, 0);
  packed[0] = 'G';
  packed[1] = 'Y';
  packed[2] = 'M';
  packed[3] = 'X';
  packed[424] = static_cast<uint8_t>(size);
  packed[425] = 1;
  packed.insert(packed.end(), bytes.begin(), bytes.end());
  for (const std::span<const uint8_t> log : {bytes, std::span<const uint8_t>(packed)}) {
    try {
      convrt::MemorySource source(log);
      CappedText text;
      std::ostream out(&text);
      out.exceptions(std::ios::badbit);  // the cap ends the listing at once
      convrt::dump::list_log(source, out);
    } catch (const convrt::base::Error&) {
    } catch (const OutputCapReached&) {
    }
    try {
      // A VGM's loop point followed up to twice, from the same bytes again.
      convrt::logs::ReadOptions options;
      options.loops = static_cast<int>(size % 3);
      options.reopen = [log] { return std::make_unique<convrt::MemorySource>(log); };
      convrt::MemorySource source(log);
      CappedSink raw;
      convrt::logs::write_raw_log(source, raw, options);
      CappedSink moved;
      convrt::format::ChannelFilter filter(moved, channels);
      filter.write(raw.bytes.data(), raw.bytes.size());
      filter.finish();
      convrt::MemorySource raw_source(moved.bytes, 1 + size % 11);
      CappedSink two_steps;
      convrt::convert::ConversionSink(two_steps).convert_all(raw_source);
      convrt::MemorySource again(log);
      CappedSink one_pass;
      convrt::convert::ConversionSink conversion(one_pass, channels);
      convrt::logs::read_commands(again, conversion, conversion, options);
      conversion.finish();
      if (one_pass.bytes != two_steps.bytes) {
        __builtin_trap();
      }
      check_round_trip(one_pass.bytes, true);
    } catch (const convrt::base::Error&) {
    } catch (const OutputCapReached&) {
    }
    try {
      // Small limits hold for all passes together: a refusal, or at most
      // that many bytes and frame ends.
      convrt::logs::ReadOptions bounded;
      bounded.loops = static_cast<int>(size % 3);
      bounded.reopen = [log] { return std::make_unique<convrt::MemorySource>(log); };
      bounded.max_output = 1 + size * 7 % 4096;
      bounded.output_in_proportion = false;
      bounded.max_frames = 1 + size % 300;
      convrt::MemorySource source(log);
      CappedSink raw;
      convrt::logs::write_raw_log(source, raw, bounded);
      if (raw.bytes.size() > bounded.max_output) {
        __builtin_trap();
      }
      // Frame ends counted apart, by the grammar's lengths; a GYMX log's
      // commands start at once, any other log's after a header marked "G".
      const bool gymx = log.size() >= 428 && std::memcmp(log.data(), "GYMX", 4) == 0;
      size_t at = !gymx && !raw.bytes.empty() && raw.bytes[0] == 'G' ? 256 : 0;
      uint64_t frames = 0;
      while (at < raw.bytes.size()) {
        const uint8_t code = raw.bytes[at];
        frames += code == 0 ? 1 : 0;
        at += code == 1 || code == 2 ? 3 : code == 3 ? 2 : 1;
      }
      if (frames > bounded.max_frames) {
        __builtin_trap();
      }
    } catch (const convrt::base::Error&) {
    } catch (const OutputCapReached&) {
    }
  }
  return 0;
}
