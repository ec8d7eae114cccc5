#ifndef CONVRT_LOGS_VGM_SAMPLE_BANKS_H_
#define CONVRT_LOGS_VGM_SAMPLE_BANKS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_source.h"
#include "logs/memory_budget.h"
#include "logs/vgm/vgm_commands.h"

namespace convrt::logs::vgm {

/// One data block appended to a bank.
struct Block {
  uint64_t start = 0;  ///< Where it begins in its bank.
  uint64_t size = 0;
};

/// The sample banks the data blocks fill, their block index, and the
/// decompression tables; bounded in bytes and blocks.
class SampleBanks {
 public:
  /// The room the banks take counts against `budget`, when one is given.
  explicit SampleBanks(MemoryBudget* budget = nullptr) : budget_(budget) {}
  ~SampleBanks();
  SampleBanks(const SampleBanks&) = delete;
  SampleBanks& operator=(const SampleBanks&) = delete;

  [[nodiscard]] const std::vector<uint8_t>& bank(int number) const { return banks_[number]; }
  /// Block `index` of bank `number`, if there is one.
  [[nodiscard]] std::optional<Block> block(int number, uint32_t index) const;

  // Each reads the `size` bytes of a block's data from `data`; when `data`
  // turns out exhausted the caller takes the block back. `at` is the block's
  // offset, for refusals.

  /// Appends a block of type 0x00 to 0x3F to bank `number`.
  void append(int number, uint64_t size, base::ByteReader& data, uint64_t at);
  /// Decompresses a block of type 0x40 to 0x7E into bank `number`.
  void append_compressed(int number, uint64_t size, base::ByteReader& data, uint64_t at);
  /// Reads a decompression table (type 0x7F).
  void read_table(uint64_t size, base::ByteReader& data, uint64_t at);

  /// Takes back the last block appended, when its data turned out cut off.
  void take_back(int number);

 private:
  /// Room for `more` bytes after bank `number`'s end, taken from the budget.
  void make_room(int number, uint64_t more);
  /// Room for `size` more bytes in one more block, or a refusal.
  void reserve(uint64_t size, uint64_t at) const;
  void add_block(int number, uint64_t start);

  std::array<std::vector<uint8_t>, kBanks> banks_;
  std::array<std::vector<Block>, kBanks> blocks_;
  uint64_t bytes_ = 0;
  uint64_t block_count_ = 0;
  std::vector<uint32_t> nbit_table_;  ///< The n-bit table (sub-type 2).
  std::vector<uint32_t> dpcm_table_;
  bool has_nbit_table_ = false;
  bool has_dpcm_table_ = false;
  MemoryBudget* budget_;
  uint64_t taken_ = 0;  ///< From the budget: the room the banks hold.
};

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_SAMPLE_BANKS_H_
