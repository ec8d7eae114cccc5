/*
 * Hands out what is left of `head_`, then reads from `rest_`; a read that drains the head may
 * return short.
 */
#include "logs/chain_source.h"

namespace convrt::logs {

size_t ChainSource::read(uint8_t* data, size_t capacity) {
  if (position_ < head_.size()) {
    const size_t n = std::min(capacity, head_.size() - position_);
    std::copy_n(head_.data() + position_, n, data);
    position_ += n;
    return n;
  }
  return rest_.read(data, capacity);
}

}  // namespace convrt::logs
