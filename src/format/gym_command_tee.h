#ifndef CONVRT_FORMAT_GYM_COMMAND_TEE_H_
#define CONVRT_FORMAT_GYM_COMMAND_TEE_H_

#include <cstddef>
#include <cstdint>

#include "base/byte_source.h"
#include "format/gym_command.h"
#include "format/gym_command_splitter.h"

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
/// command that the end cuts, or else the implicit last frame end.
class GymCommandTee : public base::ByteSink {
 public:
  GymCommandTee(base::ByteSink& next, GymCommandVisitor& visitor) : next_(next), visitor_(visitor) {}
  void write(const uint8_t* data, size_t size) override;
  /// The log has ended.
  void finish();

 private:
  void take(const uint8_t* bytes, GymCommand::End end);

  base::ByteSink& next_;
  GymCommandVisitor& visitor_;
  GymCommandSplitter splitter_;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_COMMAND_TEE_H_
