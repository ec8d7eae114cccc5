#ifndef CONVRT_FORMAT_GYM_HEADER_H_
#define CONVRT_FORMAT_GYM_HEADER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace convrt::format {

/// A first byte "G" starts a header of this many bytes, skipped unread.
inline constexpr size_t kHeaderSize = 256;
inline constexpr uint8_t kHeaderMark = 'G';

/// Whether the log may begin with a header.
enum class HeaderRule : uint8_t {
  kSkipOnMark,  ///< A first byte "G" starts a header: the converter's rule.
  kNone,        ///< The commands begin at once (the header was read apart).
};

/// The header rule: the bytes of header that a log whose first byte is
/// `first` begins with.
constexpr size_t header_size(uint8_t first) { return first == kHeaderMark ? kHeaderSize : 0; }

/// The header rule for a log handed over in pieces of any size.
class GymHeaderSkip {
 public:
  /// How many bytes of the header are still to come, the next piece being
  /// `data` (whose first byte decides it before the first piece).
  [[nodiscard]] size_t ahead(const uint8_t* data, size_t size) const {
    return started_ ? left_ : size > 0 ? header_size(data[0]) : 0;
  }

  /// How many of the first bytes of the next piece, `data`, are header.
  size_t skip(const uint8_t* data, size_t size) {
    if (!started_ && size > 0) {
      started_ = true;
      left_ = header_size(data[0]);
    }
    const size_t skipped = std::min(left_, size);
    left_ -= skipped;
    return skipped;
  }

 private:
  bool started_ = false;
  size_t left_ = 0;
};

}  // namespace convrt::format

#endif  // CONVRT_FORMAT_GYM_HEADER_H_
