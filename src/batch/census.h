#ifndef CONVRT_BATCH_CENSUS_H_
#define CONVRT_BATCH_CENSUS_H_

#include <cstdint>
#include <string>

#include "format/gym_command_tee.h"
#include "format/ym2612.h"

namespace convrt::batch {

/// What of a log the event stream leaves out, by kind.
struct LeftOut {
  int channel = format::kChannels;  ///< The FM channel the stream leaves out.
  uint64_t channel_writes = 0;      ///< Register writes addressed to it, its key writes included.
  uint64_t dac_samples = 0;         ///< Writes to port 0's sample register, 0x2A.
  uint64_t dac_switch = 0;          ///< Writes to port 0's DAC switch, 0x2B.
  uint64_t psg = 0;                 ///< Writes to the square-wave generator.
};

/// Counts what the event stream leaves out of a log's commands, as the
/// converter reads them.
class Census : public format::GymCommandVisitor {
 public:
  /// `left_out` is the FM channel that the stream leaves out.
  explicit Census(int left_out = format::kChannels) { left_out_.channel = left_out; }
  void command(const format::GymCommand& command) override;
  [[nodiscard]] const LeftOut& left_out() const { return left_out_; }

 private:
  LeftOut left_out_;
};

/// "2 channel-6 writes, 0 DAC samples, ...": every count, for the -v line.
std::string describe(const LeftOut& left_out);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_CENSUS_H_
