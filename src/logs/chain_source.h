#ifndef CONVRT_LOGS_CHAIN_SOURCE_H_
#define CONVRT_LOGS_CHAIN_SOURCE_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/byte_source.h"

namespace convrt::logs {

/// The bytes of `head` from `skip` on, then those of `rest`: a log whose
/// first bytes were read to tell its kind, whole again.
class ChainSource : public base::ByteSource {
 public:
  ChainSource(std::vector<uint8_t> head, base::ByteSource& rest, size_t skip = 0)
      : head_(std::move(head)), position_(std::min(skip, head_.size())), rest_(rest) {}
  size_t read(uint8_t* data, size_t capacity) override;

 private:
  std::vector<uint8_t> head_;
  size_t position_ = 0;
  base::ByteSource& rest_;
};

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_CHAIN_SOURCE_H_
