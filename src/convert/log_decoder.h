#ifndef CONVRT_CONVERT_LOG_DECODER_H_
#define CONVRT_CONVERT_LOG_DECODER_H_

#include <memory>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"

namespace convrt::convert {

/// Turns the register log into effects on the state, running the frame step
/// at every frame end.
struct LogDecoder {
  /// Decodes from the first byte to the end: register writes into the banks,
  /// key writes into the key table, and the frame step at every frame end,
  /// the implicit final one included.
  static void decode(ConverterState& state, base::ByteReader& input, base::ByteWriter& output);

  /// Applies a write of `value` to port 0's key register: key on or off for
  /// the channel it selects. Returns the channel, or 0 for none.
  static int decode_key(ConverterState& state, int value);
};

/// The decoder in push form: the log handed over in pieces of any size as
/// they come, decoded a block at a time exactly as `LogDecoder::decode`
/// decodes the whole log, its header and end rules included. Holds one
/// block.
class LogFeed : public base::ByteSink {
 public:
  LogFeed(ConverterState& state, base::ByteWriter& output);
  ~LogFeed() override;
  LogFeed(const LogFeed&) = delete;
  LogFeed& operator=(const LogFeed&) = delete;

  /// The next bytes of the log.
  void write(const uint8_t* data, size_t size) override;
  /// The log has ended: decodes what is left, and the implicit frame end.
  void finish();

 private:
  struct Walker;
  /// Decodes the whole commands of the full block and keeps the rest.
  void walk_block();

  std::unique_ptr<Walker> walker_;
  std::unique_ptr<uint8_t[]> pending_;
  size_t size_ = 0;
  bool started_ = false;  ///< Whether the header rule has been applied.
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_DECODER_H_
