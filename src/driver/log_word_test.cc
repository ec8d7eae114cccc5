/*
 * Tests the quoting of names for a shell, and that HeadKeepingSource passes a whole log through
 * while keeping only its start.
 */
#include "driver/log_word.h"

#include <gtest/gtest.h>

namespace convrt::driver {
namespace {

TEST(ShellQuoted, PlainNamesStayAndTheRestIsQuoted) {
  // The empty name needs its quotes, or the argument would vanish from the command.
  const struct {
    const char* name;
    const char* quoted;
  } cases[] = {
      {"song.vgz", "song.vgz"},
      {"logs/a_b-1.gym", "logs/a_b-1.gym"},
      {"my song.vgz", "'my song.vgz'"},
      {"it's.gym", "'it'\\''s.gym'"},
      {"$HOME.gym", "'$HOME.gym'"},
      {"a*b.gym", "'a*b.gym'"},
      {"-x.gym", "'./-x.gym'"},
      {"caf\xC3\xA9.gym", "'caf\xC3\xA9.gym'"},
      {"", "''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell_quoted(c.name), c.quoted) << c.name;
  }
}

TEST(HeadKeepingSource, KeepsTheFirstBytesOnly) {
  std::vector<uint8_t> log(1000);
  for (size_t i = 0; i < log.size(); ++i) {
    log[i] = static_cast<uint8_t>(i);
  }
  // At most 100 bytes a read, so the head must be joined from several: four whole reads and 28
  // bytes of the fifth make 428.
  struct Pieces : base::ByteSource {
    explicit Pieces(const std::vector<uint8_t>& bytes) : bytes(bytes) {}
    size_t read(uint8_t* data, size_t capacity) override {
      const size_t n = std::min({capacity, size_t{100}, bytes.size() - at});
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, data);
      at += n;
      return n;
    }
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
  } pieces(log);
  HeadKeepingSource kept(pieces);
  std::vector<uint8_t> read(log.size());
  size_t total = 0;
  // When the log is read, the capacity left is 0 as well, and the read of 0 bytes ends the loop.
  while (const size_t n = kept.read(read.data() + total, read.size() - total)) {
    total += n;
  }
  EXPECT_EQ(read, log);
  EXPECT_EQ(kept.head(), std::vector<uint8_t>(log.begin(), log.begin() + 428));
}

}  // namespace
}  // namespace convrt::driver
