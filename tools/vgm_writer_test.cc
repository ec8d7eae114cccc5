// The shipped VGZ example is what the generator makes, and it goes through
// both steps: the inspector's raw log, then the converter.
#include "vgm_writer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>

#include "log_writer.h"
#include "logs/raw_log.h"
#include "logs/vgm/vgm_warnings.h"
#include "support/memory_bytes.h"

namespace convrt {
namespace {

std::vector<uint8_t> shipped_vgz() {
  std::ifstream in(CONVRT_SOURCE_DIR "/examples/tune.vgz", std::ios::binary);
  EXPECT_TRUE(in.good());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gzip bytes vary with zlib's version; the inflated bytes do not.
TEST(VgmExample, ShippedTuneIsTheGeneratorsOutput) {
  const std::vector<uint8_t> vgz = shipped_vgz();
  std::vector<uint8_t> vgm(1 << 20);
  z_stream z{};
  ASSERT_EQ(inflateInit2(&z, 15 + 16), Z_OK);
  z.next_in = const_cast<Bytef*>(vgz.data());
  z.avail_in = static_cast<uInt>(vgz.size());
  z.next_out = vgm.data();
  z.avail_out = static_cast<uInt>(vgm.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  vgm.resize(z.total_out);
  inflateEnd(&z);
  EXPECT_EQ(vgm, tools::example_tune_vgm());
}

// The VGZ becomes the GYM example with the drum's DAC writes between its
// commands.
TEST(VgmExample, RawLogIsTheGymTuneWithTheDrum) {
  const std::vector<uint8_t> vgz = shipped_vgz();
  MemorySource source(vgz);
  MemorySink sink;
  EXPECT_EQ(logs::vgm::warning_texts(logs::write_raw_log(source, sink)), std::vector<std::string>{});
  std::vector<uint8_t> without_drum;
  size_t drum_writes = 0;
  const std::vector<uint8_t>& gym = sink.bytes;
  for (size_t i = 0; i < gym.size();) {
    const size_t size = gym[i] == 0 ? 1 : gym[i] == 3 ? 2 : 3;
    ASSERT_LE(i + size, gym.size());
    if (gym[i] == 1 && (gym[i + 1] == 0x2A || gym[i + 1] == 0x2B)) {
      drum_writes += gym[i + 1] == 0x2A;
    } else {
      without_drum.insert(without_drum.end(), gym.begin() + i, gym.begin() + i + size);
    }
    i += size;
  }
  EXPECT_EQ(without_drum, tools::example_tune());
  EXPECT_GT(drum_writes, 5000U);
}

}  // namespace
}  // namespace convrt
