/*
 * Rewrites a log's commands on their way through, with two ways in. Bytes are cut into whole
 * commands by `pieces_`, which come back through `walk` or `take` and leave by `put` and
 * `writer_`; ready commands come through `command` and `stream_run` and go to `next_commands_`.
 * Both ways share `move`, which remembers the DAC switch, so commands must come in the log's
 * order.
 */
#include "format/channel_filter.h"

#include "format/ym2612.h"

namespace convrt::format {

bool ChannelFilter::move(uint8_t* command) {
  if (fm_only_ && command[0] == kWritePort0) {
    if (command[1] == kDacEnableRegister) {
      dac_on_ = (command[2] & 0x80) != 0;
    } else if (command[1] == kKeyRegister && dac_on_) {
      // A key-on of channel 6 while it plays samples is no FM note.
      const auto key = decode_key_write(command[2]);
      if (key && key->on && key->channel == kChannels) {
        // Done before the choice is applied, which leaves field 7 alone: 0xF6 becomes 0xF7 and
        // stays so. Key-offs still reach the channel's place.
        command[2] = static_cast<uint8_t>((command[2] & ~7) | kNoKeyChannel);
      }
    }
  }
  return choice_.move(command);
}

void ChannelFilter::put(const uint8_t* bytes, size_t length) {
  uint8_t command[3] = {bytes[0], length > 1 ? bytes[1] : uint8_t{0}, length > 2 ? bytes[2] : uint8_t{0}};
  if (length == 3 && !move(command)) {
    return;
  }
  uint8_t* at = writer_.claim(length);
  for (size_t i = 0; i < length; ++i) {
    at[i] = command[i];
  }
  writer_.commit(at + length);
}

void ChannelFilter::write(const uint8_t* data, size_t size) {
  // The header is skipped by the converter too: it passes as it is.
  const size_t header = header_.skip(data, size);
  for (size_t i = 0; i < header; ++i) {
    writer_.put(data[i]);
  }
  pieces_.write(data, size);
  writer_.flush();
}

const uint8_t* ChannelFilter::walk(const uint8_t* p, const uint8_t* limit) {
  while (p < limit) {
    // The last command may start before `limit` and end after it, so its bytes there must be
    // readable, and the returned pointer can lie past `limit`.
    const size_t length = kGymCommandShapes[*p].length;
    put(p, length);
    p += length;
  }
  return p;
}

void ChannelFilter::take(const GymCommand& command) {
  if (command.end == GymCommand::kImplicitFrameEnd) {
    return;  // the converter reads it past the end too
  }
  if (command.end == GymCommand::kCut) {
    writer_.put(command.code);
    return;
  }
  const size_t length = kGymCommandShapes[command.code].length;
  uint8_t bytes[3] = {command.code, 0, 0};
  if (length == 3) {
    bytes[1] = command.reg;
    bytes[2] = command.value;
  } else if (length == 2) {
    // A two-byte command has no register; its one operand is held in `value`.
    bytes[1] = command.value;
  }
  put(bytes, length);
}

void ChannelFilter::finish() {
  pieces_.finish();
  writer_.flush();
}

void ChannelFilter::command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) {
  uint8_t command[3] = {bytes[0], size > 1 ? bytes[1] : uint8_t{0}, size > 2 ? bytes[2] : uint8_t{0}};
  if (size == 3 && !move(command)) {
    return;
  }
  // Needs the constructor that takes `next_commands`; the other leaves this pointer null.
  next_commands_->command(offset, command, size, stream);
}

void ChannelFilter::stream_run(uint64_t offset, const StreamRun& run) {
  // A run of writes that all pass unchanged passes whole; any other, write
  // by write.
  const bool moves =
      run.size == 3 &&
      (channel_of_register(run.head[0] - kWritePort0, run.head[1]) != 0 ||
       (run.head[0] == kWritePort0 && (run.head[1] == kKeyRegister || run.head[1] == kDacEnableRegister)));
  // Writes to the DAC switch pass unchanged, yet are taken singly too, since `move` must see them
  // to keep `dac_on_` right.
  if (moves) {
    GymCommandSink::stream_run(offset, run);
  } else {
    next_commands_->stream_run(offset, run);
  }
}

}  // namespace convrt::format
