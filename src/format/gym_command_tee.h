#ifndef CONVRT_FORMAT_GYM_COMMAND_TEE_H_
#define CONVRT_FORMAT_GYM_COMMAND_TEE_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "format/gym_command.h"
#include "format/gym_command_pieces.h"
#include "format/gym_command_sink.h"

namespace convrt::format {

/// Where the commands of a log go, each once, in order.
class GymCommandVisitor {
 public:
  virtual ~GymCommandVisitor() = default;
  virtual void command(const GymCommand& command) = 0;
};

/// Shows each command to two visitors, in turn.
class VisitorPair : public GymCommandVisitor {
 public:
  VisitorPair(GymCommandVisitor& first, GymCommandVisitor& second) : first_(first), second_(second) {}
  void command(const GymCommand& command) override {
    first_.command(command);
    second_.command(command);
  }

 private:
  GymCommandVisitor& first_;
  GymCommandVisitor& second_;
};

/// Passes a log's bytes on to `next` as they come, in pieces of any size,
/// and shows `visitor` each command as `GymCommandReader` reads it: a first
/// byte "G" starts a header that holds no command, and `finish` shows the
/// command that the end cuts, or else the implicit last frame end. A log
/// read into commands (a VGM) passes them on to `next_commands` instead, and
/// shows each of them, each write of a stream run too.
class GymCommandTee : public base::ByteSink, public GymCommandSink {
 public:
  GymCommandTee(base::ByteSink& next, GymCommandSink& next_commands, GymCommandVisitor& visitor)
      : next_(next), next_commands_(next_commands), shower_{visitor}, pieces_(shower_) {}
  void write(const uint8_t* data, size_t size) override {
    next_.write(data, size);
    pieces_.write(data, size);
  }
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override {
    next_commands_.command(offset, bytes, size, stream);
    shower_.visitor.command(command_of(bytes, size));
  }
  void stream_run(uint64_t offset, const StreamRun& run) override;
  /// The log has ended.
  void finish() { pieces_.finish(); }

 private:
  /// Shows the visitor each command of the pieces.
  struct Shower {
    GymCommandVisitor& visitor;
    const uint8_t* walk(const uint8_t* p, const uint8_t* limit);
    void take(const GymCommand& command) { visitor.command(command); }
  };

  base::ByteSink& next_;
  GymCommandSink& next_commands_;
  Shower shower_;
  GymCommandPieces<Shower> pieces_;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_TEE_H_
