#ifndef CONVRT_FORMAT_EVENT_STREAM_READER_H_
#define CONVRT_FORMAT_EVENT_STREAM_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "format/event_codes.h"

namespace convrt::format {

/// One element of an event stream, as read back.
struct StreamItem {
  enum Kind : uint8_t {
    kIdleMarker,   ///< 31 unchanged frames.
    kFrameMarker,  ///< A record after `unchanged` unchanged frames.
    kEvent,        ///< An event of the current record.
  };
  Kind kind;
  size_t offset;  ///< Of its first byte in the stream.
  int unchanged = 0;
  EventCode code{};
  uint8_t operand = 0;
  /// The value the event sets: the period, the level, the key state, or for
  /// the other values the operand as written.
  int value = 0;

  /// The frames it stands for: 31 for an idle marker, a record's unchanged
  /// frames and its own, none for an event.
  [[nodiscard]] uint64_t frames() const {
    return kind == kFrameMarker  ? static_cast<uint64_t>(unchanged) + 1
           : kind == kIdleMarker ? static_cast<uint64_t>(unchanged)
                                 : 0;
  }
};

/// The item that `byte`, at offset `at`, begins; `in_record` tells whether a
/// frame record is open and is kept up to date. An event with an operand
/// still needs `take_operand`. Nothing for a byte that cannot stand there,
/// which `misplaced_byte` then describes.
std::optional<StreamItem> begin_item(uint8_t byte, size_t at, bool& in_record);
/// The fault of a byte that `begin_item` refused.
std::string misplaced_byte(uint8_t byte);
/// Completes an event with its operand byte.
void take_operand(StreamItem& item, uint8_t operand);
/// The fault of a stream that ends before the operand of `code_byte`.
std::string cut_operand(uint8_t code_byte);

/// Reads an event stream from the start, item by item, a block at a time. A
/// stream can only be read from its start: operands may take any value.
class EventStreamReader {
 public:
  explicit EventStreamReader(base::ByteSource& stream) : input_(stream) {}

  /// Checks the preamble; false (with `error`) when it is missing.
  bool read_preamble();
  /// The next item, or nothing at the end of the stream or at a fault, which
  /// `error` then describes (with the offset of the bad byte).
  std::optional<StreamItem> next();
  /// Takes the idle markers that come next, all at once, and returns how
  /// many: a long silence is then read a block at a time, not an item at a
  /// time.
  uint64_t skip_idle_markers();

  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] size_t offset() const { return input_.position(); }

 private:
  std::optional<StreamItem> fail(const std::string& what, size_t at);
  /// The next byte, or nothing at the end.
  std::optional<uint8_t> take();

  base::ByteReader input_;
  bool ended_ = false;
  bool in_record_ = false;
  std::string error_;
};

/// Where the items of a stream read in pieces go.
class StreamItemSink {
 public:
  virtual ~StreamItemSink() = default;
  virtual void item(const StreamItem& item) = 0;
};

/// The push form of `EventStreamReader`: a stream handed over in pieces of
/// any size, as a conversion writes it, read into the same items with the
/// same faults. After a fault it takes no more.
class EventStreamParser : public base::ByteSink {
 public:
  explicit EventStreamParser(StreamItemSink& items) : items_(items) {}
  void write(const uint8_t* data, size_t size) override;
  /// The end of the stream; false, with `error`, when it stops inside its
  /// preamble or an event, or met a fault before.
  bool finish();
  [[nodiscard]] const std::string& error() const { return error_; }
  [[nodiscard]] size_t offset() const { return offset_; }

 private:
  bool fail(const std::string& what, size_t at);

  StreamItemSink& items_;
  size_t offset_ = 0;
  bool in_record_ = false;
  std::optional<StreamItem> pending_;  ///< An event still waiting for its operand.
  uint8_t pending_code_ = 0;           ///< Its code byte.
  std::string error_;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_EVENT_STREAM_READER_H_
