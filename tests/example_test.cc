#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "log_writer.h"

namespace {

// The shipped example is what the generator makes, so it can be remade.
TEST(Example, ShippedTuneIsTheGeneratorsOutput) {
  std::ifstream in(CONVRT_SOURCE_DIR "/examples/tune.gym", std::ios::binary);
  ASSERT_TRUE(in.good());
  const std::vector<uint8_t> shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shipped, convrt::tools::example_tune());
}

}  // namespace
