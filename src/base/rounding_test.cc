/*
 * Checks the integer rounding functions twice: against hand-picked quotients, mostly exact halves,
 * and against floating-point results over a wide range of numerators.
 */
#include "base/rounding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace convrt::base {
namespace {

TEST(Numeric, RoundHalfEvenTiesGoToEven) {
  struct Case {
    Quotient q;
    int64_t expected;
  };
  // Halves go both ways: 1025/2 = 512.5 falls to 512, while 1027/2 = 513.5 rises to 514.
  const Case cases[] = {
      {{1, 2}, 0},      {{3, 2}, 2},          {{5, 2}, 2},  {{81, 2}, 40},  {{177, 2}, 88},
      {{1025, 2}, 512}, {{1027, 2}, 514},     {{36, 8}, 4}, {{324, 8}, 40}, {{122, 4}, 30},
      {{114, 4}, 28},   {{0, 7}, 0},          {{7, 8}, 1},  {{3, 8}, 0},    {{5, 8}, 1},
      {{1597, 2}, 798}, {{110625, 1250}, 88},  // 111875 ÷ 1250 − 1 = 88.5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(round_half_even(c.q), c.expected) << c.q.numerator << "/" << c.q.divisor;
  }
}

TEST(Numeric, AgreesWithRealArithmeticOverTheWholeDomain) {
  // Every divisor the conversion uses, over numerators up to the largest one.
  for (const int64_t divisor : {2, 3, 4, 6, 8, 12, 16, 32, 256}) {
    for (int64_t n = 0; n < (1 << 17); ++n) {
      const double x = static_cast<double>(n) / static_cast<double>(divisor);
      ASSERT_EQ(floor_int({n, divisor}), static_cast<int64_t>(std::floor(x)));
      // nearbyint follows the current rounding mode, by default nearest with ties to even.
      // Numerators this small keep exact halves exact in a double.
      ASSERT_EQ(round_half_even({n, divisor}), static_cast<int64_t>(std::nearbyint(x)));
    }
  }
}

}  // namespace
}  // namespace convrt::base
