#ifndef CONVRT_CONVERT_LOG_DECODER_H_
#define CONVRT_CONVERT_LOG_DECODER_H_

#include <memory>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "base/byte_writer.h"
#include "convert/converter_state.h"
#include "format/gym_command.h"

namespace convrt::convert {

class Decoder;

/// Turns the register log into effects on the state, running the frame step
/// at every frame end.
struct LogDecoder {
  /// Decodes from the first byte to the end: register writes into the banks,
  /// key writes into the key table, and the frame step at every frame end,
  /// the implicit final one included.
  static void decode(ConverterState& state, base::ByteReader& input, base::ByteWriter& output);

  /// The same decoding for a log handed over as bytes, in pieces of any size
  /// as they come (a log being made, such as a VGM's commands): decoded a
  /// block at a time where it lies, the header and end rules included.
  /// Holds one block.
  class ByteFeed : public base::ByteSink {
   public:
    ByteFeed(ConverterState& state, base::ByteWriter& output);
    ~ByteFeed() override;
    ByteFeed(const ByteFeed&) = delete;
    ByteFeed& operator=(const ByteFeed&) = delete;

    /// The next bytes of the log.
    void write(const uint8_t* data, size_t size) override;
    /// The log has ended: decodes what is left, and the implicit frame end.
    void finish();

   private:
    /// Decodes the whole commands of the full block and keeps the rest.
    void walk_block();

    std::unique_ptr<Decoder> decoder_;
    std::unique_ptr<uint8_t[]> pending_;
    size_t size_ = 0;
    bool started_ = false;  ///< Whether the header rule has been applied.
  };
};

}  // namespace convrt::convert

#endif  // CONVRT_CONVERT_LOG_DECODER_H_
