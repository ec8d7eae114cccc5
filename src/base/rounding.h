#ifndef CONVRT_BASE_ROUNDING_H_
#define CONVRT_BASE_ROUNDING_H_

#include <cstdint>

namespace convrt::base {

/// The exact quotient a ÷ b of a non-negative integer by a positive one. Every
/// real division of the conversion is of this kind (a divisor of 1.5 is
/// written as 2a ÷ 3), so the rounding rules below can stay in integers and
/// never meet floating-point error.
struct Quotient {
  int64_t numerator;
  int64_t divisor;
};

/// The greatest integer not above the quotient.
constexpr int64_t floor_int(Quotient q) { return q.numerator / q.divisor; }

/// The integer nearest to the quotient; an exact half goes to the even one.
constexpr int64_t round_half_even(Quotient q) {
  const int64_t whole = q.numerator / q.divisor;
  const int64_t twice_rest = 2 * (q.numerator % q.divisor);
  if (twice_rest > q.divisor || (twice_rest == q.divisor && whole % 2 != 0)) {
    return whole + 1;
  }
  return whole;
}

}  // namespace convrt::base

#endif  // CONVRT_BASE_ROUNDING_H_
