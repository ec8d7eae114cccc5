/*
 * Cuts a raw header into text and numbers by fixed offsets, once a check of its size and magic has
 * passed.
 */
#include "logs/gymx_header.h"

#include <cstring>

#include "base/little_endian.h"

namespace convrt::logs {

namespace {

// A field that fills its whole size needs no zero byte at its end; the caller makes sure the range
// exists.
std::string text_field(const std::vector<uint8_t>& bytes, size_t offset, size_t size) {
  std::string text;
  for (size_t i = offset; i < offset + size && bytes[i] != 0; ++i) {
    text += static_cast<char>(bytes[i]);
  }
  return text;
}

}  // namespace

std::unique_ptr<GymxHeader> GymxHeader::parse(const std::vector<uint8_t>& bytes) {
  // The size check covers the fixed offsets below: the last number ends at 424 + 4 = 428.
  if (bytes.size() < kSize || std::memcmp(bytes.data(), "GYMX", 4) != 0) {
    return nullptr;
  }
  auto header = std::make_unique<GymxHeader>();
  header->song = text_field(bytes, 4, 32);
  header->game = text_field(bytes, 36, 32);
  header->publisher = text_field(bytes, 68, 32);
  header->emulator = text_field(bytes, 100, 32);
  header->dumper = text_field(bytes, 132, 32);
  header->comment = text_field(bytes, 164, 256);
  header->loop_frame = base::le32(bytes.data() + 420);
  header->packed_size = base::le32(bytes.data() + 424);
  return header;
}

}  // namespace convrt::logs
