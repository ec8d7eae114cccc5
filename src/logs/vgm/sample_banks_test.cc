// Banks filled by many blocks: each growth at least doubles the bank, so its
// bytes are copied a bounded number of times, whatever the number of blocks.
#include "logs/vgm/sample_banks.h"

#include <gtest/gtest.h>

#include "support/memory_bytes.h"

namespace convrt::logs::vgm {
namespace {

struct Filling {
  const char* name;
  bool compressed;
};

/// A compressed block's data: n-bit copy of 8 bits from 8, `size` bytes out,
/// no bits given (the rest of a block is 0).
std::vector<uint8_t> compressed_data(uint32_t size) {
  return {0x00,
          static_cast<uint8_t>(size),
          static_cast<uint8_t>(size >> 8),
          static_cast<uint8_t>(size >> 16),
          static_cast<uint8_t>(size >> 24),
          8,
          8,
          0,
          0,
          0};
}

TEST(SampleBanks, ManyBlocksMoveTheBankAFewTimes) {
  constexpr int kBlocks = 4096;
  constexpr uint32_t kSize = 1024;
  for (const Filling f : {Filling{"plain", false}, Filling{"compressed", true}}) {
    const std::vector<uint8_t> one =
        f.compressed ? compressed_data(kSize) : std::vector<uint8_t>(kSize, 0x5A);
    std::vector<uint8_t> data;
    for (int i = 0; i < kBlocks; ++i) {
      data.insert(data.end(), one.begin(), one.end());
    }
    MemorySource source(data);
    base::ByteReader reader(source);
    SampleBanks banks;
    int moves = 0;
    const uint8_t* where = nullptr;
    for (int i = 0; i < kBlocks; ++i) {
      if (f.compressed) {
        banks.append_compressed(3, one.size(), reader, 0);
      } else {
        banks.append(3, one.size(), reader, 0);
      }
      // A vector's bytes move only when it reallocates, copying them all.
      if (banks.bank(3).data() != where) {
        where = banks.bank(3).data();
        ++moves;
      }
    }
    EXPECT_EQ(banks.bank(3).size(), uint64_t{kBlocks} * kSize) << f.name;
    EXPECT_LE(moves, 16) << f.name;  // from one block to 4096 in 12 doublings
    const std::optional<Block> last = banks.block(3, kBlocks - 1);
    ASSERT_TRUE(last) << f.name;
    EXPECT_EQ(last->start, uint64_t{kBlocks - 1} * kSize) << f.name;
    EXPECT_EQ(banks.bank(3)[last->start], f.compressed ? 0 : 0x5A) << f.name;
  }
}

}  // namespace
}  // namespace convrt::logs::vgm
