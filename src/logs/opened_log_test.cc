// A log opened for its GYM commands: gzip layers, the limit of a pass, and
// gzip data read to their end.
#include "logs/opened_log.h"

#include <gtest/gtest.h>

#include "logs/raw_log.h"
#include "support/fixtures.h"
#include "support/memory_bytes.h"
#include "vgm_writer.h"

namespace convrt::logs {
namespace {

using testing::concat;
using testing::hex;

/// The GYM commands of `log`, or the refusal's message.
std::string raw(const std::vector<uint8_t>& log, uint64_t max_output = ReadOptions::kDefaultMaxOutput) {
  MemorySource source(log, 1000);
  MemorySink sink;
  ReadOptions options;
  options.max_output = max_output;
  try {
    write_raw_log(source, sink, options);
  } catch (const base::Error& error) {
    return error.what();
  }
  return std::string(sink.bytes.begin(), sink.bytes.end());
}

std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

/// A GYMX header whose commands are packed to `packed_size` bytes, or not (0).
std::vector<uint8_t> gymx(uint32_t packed_size) {
  std::vector<uint8_t> header(GymxHeader::kSize, 0);
  std::copy_n("GYMX", 4, header.begin());
  for (int i = 0; i < 4; ++i) {
    header[424 + i] = static_cast<uint8_t>(packed_size >> (8 * i));
  }
  return header;
}

std::vector<uint8_t> cut(std::vector<uint8_t> bytes, size_t n) {
  bytes.resize(bytes.size() - n);
  return bytes;
}

std::vector<uint8_t> vgm() {
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.wait(735);
  writer.end();
  return writer.bytes();
}

TEST(OpenedLog, AtMostFourGzipLayers) {
  const std::vector<uint8_t> gym = hex("0128F0 00 012800");
  for (int layers = 0; layers <= 4; ++layers) {
    EXPECT_EQ(raw(tools::gzipped(gym, layers)), text(gym)) << layers;
    EXPECT_EQ(raw(tools::gzipped(vgm(), layers)), text(hex("0128F0 00"))) << layers;
  }
  const std::string refusal = "the gzip data hold more than 4 gzip layers, one inside the other";
  EXPECT_EQ(raw(tools::gzipped(gym, 5)), refusal);
  EXPECT_EQ(raw(tools::gzipped(vgm(), 5)), refusal);
  // A deep nest is refused after its fifth layer: memory and depth stay small.
  EXPECT_EQ(raw(tools::gzipped(gym, 200)), refusal);
}

TEST(OpenedLog, ThePassLimitOfGymCommands) {
  const std::vector<uint8_t> body(5000, 0);
  const std::vector<uint8_t> packed = tools::gzipped(body);
  struct Case {
    const char* name;
    std::vector<uint8_t> log;
    uint64_t offset;  ///< Where 4096 bytes of commands are passed.
  };
  const Case cases[] = {
      {"plain", body, 4096},
      {"gzip", packed, 4096},
      {"GYMX", concat({gymx(0), body}), 428 + 4096},
      {"packed GYMX", concat({gymx(5000), packed}), 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raw(c.log, 4096),
              "one pass through the commands makes more than 4096 bytes of GYM commands, the "
              "limit, at offset " +
                  std::to_string(c.offset))
        << c.name;
    EXPECT_EQ(raw(c.log, 5000), text(body)) << c.name;
    EXPECT_EQ(raw(c.log, 0), text(body)) << c.name;
  }
}

TEST(OpenedLog, GzipTrailersAreReadWhereverTheCommandsEnd) {
  // The commands end before the gzip data do: a VGM at its end command, a
  // packed GYMX at its declared size; a cut trailer is still refused.
  tools::VgmWriter long_vgm;
  for (int i = 0; i < 50000; ++i) {
    long_vgm.write(0, 0x30, i & 0x7F);
  }
  long_vgm.end();
  const std::vector<uint8_t> body(100000, 0);
  const std::vector<std::vector<uint8_t>> logs = {
      tools::gzipped(long_vgm.bytes()),
      concat({tools::gzipped(long_vgm.bytes()), hex("AA BB")}),  // bytes after the member are ignored
      tools::gzipped(concat({gymx(body.size()), tools::gzipped(body)})),
      tools::gzipped(long_vgm.bytes(), 3),
      // The inner layer ends at bytes that begin no member: the outer one
      // is still read to its end.
      tools::gzipped(concat({tools::gzipped(long_vgm.bytes()), hex("AA BB")})),
  };
  for (size_t i = 0; i < logs.size(); ++i) {
    EXPECT_EQ(raw(logs[i]).find("gzip"), std::string::npos) << i;
    for (const size_t n : {1, 4, 8}) {
      const std::vector<uint8_t> broken = i == 1 ? concat({cut(logs[0], n), hex("AA BB")}) : cut(logs[i], n);
      const std::string message = raw(broken);
      EXPECT_NE(message.find("the gzip data"), std::string::npos) << i << " " << n << ": " << message.size();
    }
  }
  // After the commands, the gzip data are read up to the limit of a pass,
  // no further: there a cut trailer goes unseen.
  tools::VgmWriter padded;
  padded.write(0, 0x28, 0xF0);
  padded.end();
  padded.commands().resize(1 << 20);
  const std::vector<uint8_t> cut_vgm = cut(tools::gzipped(padded.bytes()), 4);
  EXPECT_EQ(raw(cut_vgm, 1000), text(hex("0128F0")));
  EXPECT_NE(raw(cut_vgm, 0).find("the gzip data end before"), std::string::npos);
}

}  // namespace
}  // namespace convrt::logs
