/*
 * Keeps the sample data of a log's blocks, one growing byte vector a bank with a list of the spans
 * its blocks take, and unpacks compressed blocks on the way in. An append checks the limits, makes
 * room, writes the bytes and only then records the block, so the byte and block totals change in
 * add_block and take_back alone. Input that ends early raises no error here: the caller looks at
 * the reader afterwards and undoes the block. A table has to be read before the compressed blocks
 * that index it.
 */
#include "logs/vgm/sample_banks.h"

#include <algorithm>

#include "base/byte_reader.h"
#include "base/little_endian.h"

namespace convrt::logs::vgm {

namespace {

constexpr size_t kCompressionHeader = 10;
constexpr size_t kTableHeader = 6;

int value_width(int bits) { return (bits + 7) / 8; }

VgmError unknown_compression(const std::string& why, uint64_t at) {
  return VgmError("a compressed data block of an unknown compression (" + why + ")", at);
}

}  // namespace

SampleBanks::~SampleBanks() {
  // The budget gets its bytes back only here: take_back shortens a bank but leaves its capacity,
  // so it returns nothing.
  if (budget_ != nullptr && taken_ != 0) {
    budget_->give_back(taken_);
  }
}

void SampleBanks::make_room(int number, uint64_t more) {
  // At least doubling what the bank holds, so that a bank filled by many
  // blocks is copied a bounded number of times; never more than the most
  // all banks may hold.
  std::vector<uint8_t>& bank = banks_[number];
  const uint64_t needed = bank.size() + more;
  if (needed <= bank.capacity()) {
    return;
  }
  // A full bank of 2048 bytes asked for 1024 more needs 3072 and gets 4096. The budget is charged
  // for the growth in capacity, here 2048, not for the size of the block.
  const uint64_t room =
      std::max<uint64_t>(needed, std::min<uint64_t>(2 * uint64_t{bank.capacity()}, kBankLimit));
  if (budget_ != nullptr) {
    budget_->take(room - bank.capacity());
    taken_ += room - bank.capacity();
  }
  bank.reserve(room);
}

std::optional<Block> SampleBanks::block(int number, uint32_t index) const {
  const std::vector<Block>& blocks = blocks_[number];
  if (index >= blocks.size()) {
    return std::nullopt;
  }
  return blocks[index];
}

void SampleBanks::reserve(uint64_t size, uint64_t at) const {
  // bytes_ stays at or below kBankLimit, so the subtraction cannot wrap, as adding a huge size to
  // bytes_ could. A size that fills the limit exactly passes.
  if (size > kBankLimit - bytes_) {
    throw VgmError("sample data above " + std::to_string(kBankLimit >> 20) + " MiB in all", at);
  }
  if (block_count_ == kBlockLimit) {
    throw VgmError("more than " + std::to_string(kBlockLimit) + " data blocks", at);
  }
}

void SampleBanks::add_block(int number, uint64_t start) {
  // The size is measured from the bank's present end, so the block's bytes must already be in the
  // bank.
  blocks_[number].push_back({start, banks_[number].size() - start});
  bytes_ += blocks_[number].back().size;
  ++block_count_;
}

void SampleBanks::take_back(int number) {
  // Needs a block in this bank. Being the last one, it ends where the bank ends, so cutting the
  // bank at its start removes its bytes and no others.
  const Block last = blocks_[number].back();
  blocks_[number].pop_back();
  banks_[number].resize(last.start);
  bytes_ -= last.size;
  --block_count_;
}

void SampleBanks::append(int number, uint64_t size, base::ByteReader& data, uint64_t at) {
  reserve(size, at);
  std::vector<uint8_t>& bank = banks_[number];
  const uint64_t start = bank.size();
  make_room(number, size);
  // The write address is taken after the growth, since make_room may move the bytes; the reference
  // to the vector itself stays good.
  bank.resize(start + size);
  base::read_bytes(data, bank.data() + start, size);
  add_block(number, start);
}

void SampleBanks::append_compressed(int number, uint64_t size, base::ByteReader& data, uint64_t at) {
  if (size < kCompressionHeader) {
    throw unknown_compression("shorter than its 10-byte header", at);
  }
  uint8_t head[kCompressionHeader] = {};  // a block cut by the end of the file reads as zeros
  base::read_bytes(data, head, kCompressionHeader);
  if (data.exhausted()) {
    add_block(number, banks_[number].size());  // empty, for the caller to take back
    return;
  }
  const int type = head[0];
  const uint32_t out_size = base::le32(head + 1);
  const int bd = head[5];
  const int bc = head[6];
  const int sub_type = head[7];
  const uint32_t added = base::le16(head + 8);
  if (type > 1) {
    throw unknown_compression("type " + std::to_string(type), at);
  }
  // Widths of 1 to 32 bits keep a code within uint32_t and the shifts below within 64 bits.
  if (bd == 0 || bd > 32 || bc == 0 || bc > 32) {
    throw unknown_compression(std::to_string(bd) + " bits a value from " + std::to_string(bc), at);
  }
  if (type == 0 && sub_type > 2) {
    throw unknown_compression("n-bit sub-type " + std::to_string(sub_type), at);
  }
  // Sub-type 1 shifts by bd - bc, which must not be negative.
  if (type == 0 && sub_type == 1 && bd < bc) {
    throw unknown_compression("a shift left from " + std::to_string(bc) + " bits to " + std::to_string(bd),
                              at);
  }
  const bool uses_table = type == 1 || sub_type == 2;
  const std::vector<uint32_t>& table = type == 1 ? dpcm_table_ : nbit_table_;
  if (uses_table && !(type == 1 ? has_dpcm_table_ : has_nbit_table_)) {
    throw VgmError(std::string("a compressed data block needing ") + (type == 1 ? "a DPCM" : "an n-bit") +
                       " decompression table the log has not given",
                   at);
  }
  // The unpacked size is what counts against the limit; the input may be far smaller than the
  // output it declares.
  reserve(out_size, at);
  std::vector<uint8_t>& bank = banks_[number];
  const uint64_t start = bank.size();
  make_room(number, out_size);
  const int width = value_width(bd);
  uint64_t left = size - kCompressionHeader;  // compressed bytes not yet taken
  uint64_t bits = 0;                          // the bits taken and not yet used, low `held` of them
  int held = 0;
  uint64_t state = added;
  while (bank.size() - start < out_size) {
    // Bytes enter at the low end and codes leave from the high end, so with bc = 4 the byte 0xA3
    // gives 0xA, then 3. At most bc + 7 bits, 39, are held at once; used bits above them are
    // masked off.
    while (held < bc && left > 0) {
      bits = bits << 8 | data.next();
      held += 8;
      --left;
    }
    // Too few bits for another code, or input cut off: what is left over is dropped.
    if (held < bc || data.exhausted()) {
      break;
    }
    held -= bc;
    const auto code = static_cast<uint32_t>((bits >> held) & ((uint64_t{1} << bc) - 1));
    if (uses_table && code >= table.size()) {
      throw VgmError("a compressed data block indexing value " + std::to_string(code) + " of a " +
                         std::to_string(table.size()) + "-value decompression table",
                     at);
    }
    uint64_t value = 0;
    if (type == 1) {
      // A running sum that starts at `added`. It is kept in 64 bits, and writing only its low
      // `width` bytes makes it wrap.
      state += table[code];
      value = state;
    } else if (sub_type == 0) {
      value = code + added;
    } else if (sub_type == 1) {
      // From 4 bits to 8, code 0xA becomes 0xA0 before `added` comes on top.
      value = (uint64_t{code} << (bd - bc)) + added;
    } else {
      value = table[code];
    }
    // Low byte first: a 12-bit value takes two bytes. The size check cuts the last value short
    // when the output size is no multiple of the width.
    for (int i = 0; i < width && bank.size() - start < out_size; ++i) {
      bank.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
  }
  // The output may be full before the input is used up; the rest is passed over so that the reader
  // stands at the next command.
  base::skip_bytes(data, left);
  bank.resize(start + out_size);  // a block holds its whole size, even when its bits run out
  add_block(number, start);
}

void SampleBanks::read_table(uint64_t size, base::ByteReader& data, uint64_t at) {
  if (size < kTableHeader) {
    throw VgmError("a decompression table shorter than its 6-byte header", at);
  }
  uint8_t head[kTableHeader] = {};
  base::read_bytes(data, head, kTableHeader);
  if (data.exhausted()) {
    return;  // a table cut off by the end is not used
  }
  const int type = head[0];
  const int sub_type = head[1];
  const int width = value_width(head[2]);
  const uint32_t count = base::le16(head + 4);
  // 256 values of 12 bits take 2 bytes each, so the block must have at least 6 + 512 bytes.
  const uint64_t needed = kTableHeader + uint64_t{count} * width;
  if (size < needed) {
    throw VgmError(
        "a decompression table of " + std::to_string(count) + " values in " + std::to_string(size) + " bytes",
        at);
  }
  // Blocks use only the n-bit table of sub-type 2 and the DPCM table of
  // sub-type 0; the others are passed over.
  const bool nbit = type == 0 && sub_type == 2;
  const bool dpcm = type == 1 && sub_type == 0;
  // Filled apart from the table in use, so that one cut off leaves an earlier table of its kind in
  // force.
  std::vector<uint32_t> values;
  if (nbit || dpcm) {
    values.resize(count);
    for (uint32_t& value : values) {
      value = 0;
      for (int i = 0; i < width; ++i) {
        const uint32_t byte = data.next();
        value |= i < 4 ? byte << (8 * i) : 0;  // values are kept to 32 bits
      }
    }
    base::skip_bytes(data, size - needed);
  } else {
    base::skip_bytes(data, size - kTableHeader);
  }
  if (data.exhausted() || !(nbit || dpcm)) {
    return;  // a table cut off by the end is not used
  }
  (nbit ? nbit_table_ : dpcm_table_) = std::move(values);
  (nbit ? has_nbit_table_ : has_dpcm_table_) = true;
}

}  // namespace convrt::logs::vgm
