// The product's conversion, with its shortcuts (whole commands from the
// buffer, masks applied as registers are written, channels derived only when
// their registers were written, unchanged frames recognised without
// comparing), against the reference conversion written apart from it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "base/byte_writer.h"
#include "convert/log_feed.h"
#include "convert/register_effects.h"
#include "support/convert_log.h"
#include "support/memory_bytes.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "support/whole_frame.h"

namespace convrt {
namespace {

using testing::convert_log;

TEST(Equivalence, MaskedRatesAreTheRegistersOfTheRule) {
  convert::RegisterBank bank;
  bank.fill(0xFF);
  for (int i = 0; i <= 40; i += 4) {
    for (int k = 0; k < 3; ++k) {
      bank[0x50 + i + k] = 0x1F;
    }
  }
  for (int r = 0x60; r <= 0x6F; ++r) {
    bank[r] = 0x1F;
  }
  for (int reg = 0; reg < 256; ++reg) {
    EXPECT_EQ(convert::is_masked_rate(reg), bank[reg] == 0x1F) << reg;
  }
}

// Every register, every value: a write never changes a value of a channel
// that the map does not mark stale, on a few different backgrounds, and only
// a write that marks all six operator values changes the algorithm.
TEST(Equivalence, RegisterMapNamesEverythingAChannelReads) {
  for (uint32_t seed = 0; seed < 3; ++seed) {
    convert::ConverterState base;
    std::mt19937 random(seed);
    for (int r = 0; r < 256; ++r) {
      // As the decoder stores them: rates kept to five bits.
      base.bank0[r] = static_cast<int16_t>(random() & convert::kRegisterEffects[0][r].mask);
      base.bank1[r] = static_cast<int16_t>(random() & convert::kRegisterEffects[1][r].mask);
    }
    convert::ConverterState derived_base = base;
    testing::derive_every_value(derived_base);
    for (int port = 0; port < 2; ++port) {
      for (int reg = 0; reg < 256; ++reg) {
        const convert::RegisterEffect effect = convert::kRegisterEffects[port][reg];
        for (int value = 0; value < 256; ++value) {
          convert::ConverterState changed = base;
          (port == 0 ? changed.bank0 : changed.bank1)[reg] = static_cast<int16_t>(value & effect.mask);
          testing::derive_every_value(changed);
          for (int c = 1; c <= format::kConvertedChannels; ++c) {
            for (int kind = 0; kind < format::kEventKinds - 1; ++kind) {
              if (((effect.stale.values(c) >> kind) & 1) == 0) {
                ASSERT_EQ(changed.current[c].*convert::kValueFields[kind],
                          derived_base.current[c].*convert::kValueFields[kind])
                    << port << " " << reg << " " << value << " ch " << c << " " << format::kEventNames[kind];
              }
            }
            if (effect.stale.values(c) !=
                convert::StaleSet::kEnvelopeValues) {  // all six: an algorithm write
              ASSERT_EQ(changed.scratch[c].algorithm, derived_base.scratch[c].algorithm)
                  << port << " " << reg << " " << value << " ch " << c;
            }
          }
        }
      }
    }
  }
}

TEST(Equivalence, LongGeneratedLogsConvertAlike) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::vector<uint8_t> log = testing::random_log(seed, 3000);
    convert::ConverterState reference_state;
    const std::vector<uint8_t> expected = testing::reference_convert(log, &reference_state);
    ASSERT_EQ(convert_log(log), expected) << "seed " << seed;

    // The state too, after the final frame; read a few bytes at a time for
    // once, so that the buffered path meets every boundary.
    convert::ConverterState state;
    testing::decode_into(state, log, 1 + seed % 7);
    ASSERT_EQ(state, reference_state) << "seed " << seed;
  }
}

TEST(Equivalence, CutLogsAndHeadersConvertAlike) {
  const std::vector<uint8_t> log = testing::random_log(99, 200);
  for (size_t size = 0; size < 600; ++size) {
    std::vector<uint8_t> cut(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(convert_log(cut), testing::reference_convert(cut)) << size;
    cut.insert(cut.begin(), 'G');
    ASSERT_EQ(convert_log(cut), testing::reference_convert(cut)) << "with header " << size;
  }
}

// Runs of sample writes and mode writes, in every order and of every length
// around the widths the decoder passes over at once, ended by each command
// that is not one of them (among them a write to a neighbouring register and
// to the same register through port 1): the same output and state as the
// reference, read whole and in pieces that cut the runs.
TEST(Equivalence, SampleRunsOfEveryShape) {
  std::mt19937 random(5);
  const auto byte = [&random] { return static_cast<uint8_t>(random()); };
  std::vector<std::string> shapes;
  for (size_t n = 0; n <= 100; ++n) {
    shapes.emplace_back(n, 's');
    std::string alternating;
    for (size_t i = 0; i < n; ++i) {
      alternating += i % 2 == 0 ? 'm' : 's';
    }
    shapes.push_back(alternating);
    shapes.push_back("s" + alternating);
    std::string mixed(n, 's');
    for (size_t i = 0; i < n; ++i) {
      mixed[i] = random() % 6 == 0 ? 'm' : 's';
    }
    shapes.push_back(mixed);
  }
  for (size_t a = 0; a < 20; ++a) {
    shapes.push_back(std::string(a, 's') + "m" + std::string(60, 's'));
    shapes.push_back(std::string(a, 's') + "mm" + std::string(40, 's') + "m");
  }
  const std::vector<std::vector<uint8_t>> ends = {
      {0}, {1, 0x28, 0xF1}, {3, 0x9F}, {2, 0x2A, 0x11}, {1, 0x2B, 0x80}, {1, 0x26, 0x05}, {2, 0xA4, 0x22},
      {}};
  for (const std::string& shape : shapes) {
    for (const std::vector<uint8_t>& end : ends) {
      std::vector<uint8_t> log = {1, 0x28, 0xF0, 1, 0xA4, 0x22, 1, 0xA0, 0x69, 0};
      for (const char command : shape) {
        log.insert(log.end(), {1, command == 's' ? uint8_t{0x2A} : uint8_t{0x27}, byte()});
      }
      log.insert(log.end(), end.begin(), end.end());
      log.insert(log.end(), {1, 0x28, 0x01, 0});
      convert::ConverterState reference_state;
      const std::vector<uint8_t> expected = testing::reference_convert(log, &reference_state);
      for (const size_t piece : {size_t{base::kBlockSize}, size_t{100}, size_t{47}}) {
        convert::ConverterState state;
        testing::decode_into(state, log, piece);
        ASSERT_EQ(state, reference_state) << shape << " then " << end.size() << " bytes, pieces of " << piece;
        ASSERT_EQ(convert_log(log, piece), expected) << shape << ", pieces of " << piece;
      }
    }
  }
}

}  // namespace
}  // namespace convrt
