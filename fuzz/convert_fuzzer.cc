// Any byte sequence converts without a fault, exactly as the reference
// conversion does, into a well-formed stream that accounts for every frame.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "base/byte_reader.h"
#include "convert/conversion.h"
#include "format/event_stream_reader.h"
#include "format/gym_command_reader.h"
#include "support/convert_log.h"
#include "support/memory_bytes.h"
#include "support/reference_conversion.h"

namespace {

// Aborts instead of using assert, so a broken invariant still stops the fuzzer in builds that
// define NDEBUG.
void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

/// The frame ends the converter runs, the implicit last one included.
long count_frames(std::span<const uint8_t> log) {
  convrt::MemorySource source(log);
  convrt::base::ByteReader input(source);
  convrt::format::GymCommandReader commands(input);
  convrt::format::GymCommand command;
  long frames = 0;
  while (commands.next(command)) {
    frames += command.code == convrt::format::kFrameEnd ? 1 : 0;
  }
  return frames;
}

// A period is judged by its value, every other kind by its operand byte; a key event passes with
// any operand.
bool valid_operand(const convrt::format::StreamItem& item) {
  using convrt::format::EventKind;
  const int op = item.operand;
  switch (item.code.kind) {
    case EventKind::kPeriod:
      return item.value == 0 || (item.value >= 26 && item.value <= 1016);
    case EventKind::kLevel:
      return op <= 31;
    case EventKind::kAttack:
      return op <= 16;
    case EventKind::kDecay1:
      return op <= 240;
    case EventKind::kDecay2:
      return op <= 242;
    case EventKind::kSustain:
      return op >= 2 && op <= 32;
    case EventKind::kRelease:
      // Only multiples of 8 pass: 8, 16 and so on to 248, while 0 and 12 fail.
      return op >= 8 && op <= 248 && op % 8 == 0;
    case EventKind::kKey:
      return true;
  }
  // Reached only by a kind that matches no case above, which therefore fails the check.
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> log(data, size);
  const std::vector<uint8_t> stream = convrt::testing::convert_log(log);
  check(stream == convrt::testing::reference_convert(log), "equal to the reference conversion");

  convrt::MemorySource source(stream);
  convrt::format::EventStreamReader reader(source);
  check(reader.read_preamble(), "five zero bytes first");
  long represented = 0;
  int last_channel = 0;
  // Starting at -1 lets an event of channel 0 and kind 0 come first, since its order 0 must exceed
  // 0 * 8 - 1.
  int last_kind = -1;
  while (const auto item = reader.next()) {
    if (item->kind == convrt::format::StreamItem::kEvent) {
      check(valid_operand(*item), "operand in its range");
      const int order = item->code.channel * 8 + static_cast<int>(item->code.kind);
      // Strictly greater, so a repeated event fails as well as a misplaced one: after channel 2,
      // kind 3 (order 19), another 19 is refused but channel 3, kind 0 (order 24) passes.
      check(order > last_channel * 8 + last_kind, "events in channel and table order");
      last_channel = item->code.channel;
      last_kind = static_cast<int>(item->code.kind);
    } else {
      represented += item->unchanged + (item->kind == convrt::format::StreamItem::kFrameMarker ? 1 : 0);
      // The order starts afresh after every item that is not an event.
      last_channel = 0;
      last_kind = -1;
    }
  }
  check(reader.error().empty(), "only valid code bytes, no operand cut off");
  const long frames = count_frames(log);
  // The first half is needed because the counts are signed: 12 represented of 10 frames would give
  // -2, which passes the limit of 30.
  check(represented <= frames && frames - represented <= 30, "every frame but the trailing idle ones");
  // The conversion's own count of the frames it wrote, in pieces of any size.
  convrt::MemorySink sink;
  convrt::convert::ConversionSink conversion(sink);
  // Pieces are 1 to 5 bytes long: a size of 13 gives 4, 4, 4 and a last piece cut to 1. An empty
  // log writes nothing and goes straight to the finish.
  for (size_t at = 0, piece = 1 + size % 5; at < size; at += piece) {
    conversion.write(data + at, std::min(piece, size - at));
  }
  conversion.finish();
  check(sink.bytes == stream, "the same bytes however the log is split");
  check(conversion.frames() == static_cast<uint64_t>(represented), "the frames it counts are those it wrote");
  return 0;
}
