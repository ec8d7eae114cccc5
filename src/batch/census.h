#ifndef CONVRT_BATCH_CENSUS_H_
#define CONVRT_BATCH_CENSUS_H_

#include <array>
#include <cstdint>
#include <string>

#include "base/byte_source.h"

namespace convrt::batch {

/// What of a log the event stream leaves out, by kind.
struct LeftOut {
  uint64_t channel6 = 0;     ///< Register writes addressed to FM channel 6, its key writes included.
  uint64_t dac_samples = 0;  ///< Writes to port 0's sample register, 0x2A.
  uint64_t dac_switch = 0;   ///< Writes to port 0's DAC switch, 0x2B.
  uint64_t psg = 0;          ///< Writes to the square-wave generator.
};

/// Counts what the event stream leaves out of the GYM commands passing on
/// to `next`, read as the converter reads them: a first byte "G" starts a
/// header that holds no commands.
class Census : public base::ByteSink {
 public:
  explicit Census(base::ByteSink& next) : next_(next) {}
  void write(const uint8_t* data, size_t size) override;
  [[nodiscard]] const LeftOut& left_out() const { return left_out_; }

 private:
  void count(const uint8_t* command);

  base::ByteSink& next_;
  LeftOut left_out_;
  bool started_ = false;
  int header_left_ = 0;
  std::array<uint8_t, 3> command_{};
  int have_ = 0;  ///< Bytes of `command_` read so far.
};

/// "2 channel-6 writes, 0 DAC samples, ...": every count, for the -v line.
std::string describe(const LeftOut& left_out);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_CENSUS_H_
