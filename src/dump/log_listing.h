#ifndef CONVRT_DUMP_LOG_LISTING_H_
#define CONVRT_DUMP_LOG_LISTING_H_

#include <cstdint>
#include <ostream>
#include <string>

#include "state/converter_state.h"
#include "stream/byte_stream.h"

namespace convrt::dump {

/// What a write to register `reg` of `port` (0 or 1) with `value` means, for
/// example "ch2 slot +4 attack rate 31". `bank` is the port's registers
/// before the write, for the frequency number split over two registers.
std::string describe_write(int port, int reg, int value, const RegisterBank& bank);

/// Lists a register log frame by frame: its header, then every command.
void list_log(ByteSource& log, std::ostream& out);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_LOG_LISTING_H_
