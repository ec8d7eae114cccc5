#ifndef CONVRT_BATCH_CENSUS_H_
#define CONVRT_BATCH_CENSUS_H_

#include <cstdint>
#include <string>

#include "format/gym_command_tee.h"

namespace convrt::batch {

/// What of a log the event stream leaves out, by kind.
struct LeftOut {
  uint64_t channel6 = 0;     ///< Register writes addressed to FM channel 6, its key writes included.
  uint64_t dac_samples = 0;  ///< Writes to port 0's sample register, 0x2A.
  uint64_t dac_switch = 0;   ///< Writes to port 0's DAC switch, 0x2B.
  uint64_t psg = 0;          ///< Writes to the square-wave generator.
};

/// Counts what the event stream leaves out of a log's commands, as the
/// converter reads them.
class Census : public format::GymCommandVisitor {
 public:
  void command(const format::GymCommand& command) override;
  [[nodiscard]] const LeftOut& left_out() const { return left_out_; }

 private:
  LeftOut left_out_;
};

/// "2 channel-6 writes, 0 DAC samples, ...": every count, for the -v line.
std::string describe(const LeftOut& left_out);

}  // namespace convrt::batch

#endif  // CONVRT_BATCH_CENSUS_H_
