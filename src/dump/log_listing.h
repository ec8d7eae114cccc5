#ifndef CONVRT_DUMP_LOG_LISTING_H_
#define CONVRT_DUMP_LOG_LISTING_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_source.h"
#include "convert/converter_state.h"
#include "logs/read_options.h"

namespace convrt::dump {

/// What a write to register `reg` of `port` (0 or 1) with `value` means, for
/// example "ch2 slot +4 attack rate 31". `bank` is the port's registers
/// before the write, for the frequency number split over two registers.
std::string describe_write(int port, int reg, int value, const convert::RegisterBank& bank);

/// Lists GYM commands one a line with what each means, numbering the frame
/// ends; keeps both ports' registers for the frequency numbers.
class GymCommandLines {
 public:
  explicit GymCommandLines(std::ostream& out);
  /// Writes what is held: the lines so far stand, even after a refusal.
  ~GymCommandLines();
  GymCommandLines(const GymCommandLines&) = delete;
  GymCommandLines& operator=(const GymCommandLines&) = delete;
  /// A command of `size` bytes (0 for one cut off by the end of the log) at
  /// `at`, with `note` after its meaning.
  void command(uint64_t at, const uint8_t* bytes, size_t size, std::string_view note = {});
  /// The closing line: how many frame ends.
  void end();
  /// Writes the lines held.
  void flush();

 private:
  std::ostream& out_;
  std::string lines_;  ///< Lines not yet written: a write per line would take most of the time.
  std::array<convert::RegisterBank, 2> banks_{};
  uint64_t frames_ = 0;
};

/// Lists a register log frame by frame: its header, then every command; a
/// VGM (or VGZ) as the GYM commands it becomes, then its GD3 tag. Returns
/// the warnings of a VGM, each once with its count.
std::vector<std::string> list_log(base::ByteSource& log, std::ostream& out,
                                  const logs::ReadOptions& options = {});

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_LOG_LISTING_H_
