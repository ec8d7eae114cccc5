#ifndef CONVRT_DRIVER_LOG_WORD_H_
#define CONVRT_DRIVER_LOG_WORD_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/byte_source.h"

namespace convrt::driver {

/// The input as the conversion reads it, keeping its first bytes: enough to
/// tell a log that is plainly not GYM commands.
class HeadKeepingSource : public base::ByteSource {
 public:
  explicit HeadKeepingSource(base::ByteSource& input) : input_(input) {}
  size_t read(uint8_t* data, size_t capacity) override;
  [[nodiscard]] const std::vector<uint8_t>& head() const { return head_; }

 private:
  base::ByteSource& input_;
  std::vector<uint8_t> head_;
};

/// `name` as a shell reads it back: as it is when it holds only plain
/// characters, else in single quotes.
std::string shell_quoted(const std::string& name);

/// The line the dialogue writes after converting a log whose first bytes are
/// `head` when it is plainly not GYM commands (a VGM, gzip data, a GYMX
/// header): what it is, and the batch converter's command that converts it
/// from `in` to `out`. Nullopt for anything else.
std::optional<std::string> log_word(const std::vector<uint8_t>& head, const std::string& in,
                                    const std::string& out);

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_LOG_WORD_H_
