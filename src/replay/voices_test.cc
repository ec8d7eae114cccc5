/*
 * Checks the voice tables by a round trip: the operator fields chosen for a value are laid out as
 * chip registers, and the converter's extractor must derive the same value from them. A second
 * test compares what the voices reach by event operand, since two values can share one. The last
 * runs each existing period setting back through the period calculator and checks a few for pitch.
 */
#include "replay/voices.h"

#include <gtest/gtest.h>

#include <cmath>

#include "convert/parameter_extractor.h"
#include "convert/period_calculator.h"
#include "replay/period_settings.h"

namespace convrt::replay {
namespace {

using format::EventKind;

/// A bank whose channel-in-port 0 holds `fields` for `kind` in its four slots.
convert::RegisterBank bank_of(EventKind kind, const std::array<int, 4>& fields) {
  // Registers step by 4 from slot to slot, so slot 3 of the attack lands at 0x5C. Sustain and
  // release share 0x80, in the high and the low nibble; each case leaves the other's nibble at 0.
  convert::RegisterBank bank{};
  for (int slot = 0; slot < 4; ++slot) {
    const int at = 4 * slot;
    switch (kind) {
      case EventKind::kLevel:
        // The register holds attenuation, the field its inverse: a silent field of 0 is stored as
        // 127.
        bank[0x40 + at] = static_cast<int16_t>(127 - fields[slot]);
        break;
      case EventKind::kAttack:
        bank[0x50 + at] = static_cast<int16_t>(fields[slot]);
        break;
      case EventKind::kDecay1:
        bank[0x60 + at] = static_cast<int16_t>(fields[slot]);
        break;
      case EventKind::kDecay2:
        bank[0x70 + at] = static_cast<int16_t>(fields[slot]);
        break;
      case EventKind::kSustain:
        bank[0x80 + at] = static_cast<int16_t>(fields[slot] << 4);
        break;
      default:
        bank[0x80 + at] = static_cast<int16_t>(fields[slot]);
        break;
    }
  }
  return bank;
}

TEST(Voices, TheFieldsOfEveryValueGiveItUnderTheVoicesAlgorithm) {
  int reached = 0;
  for (const EventKind kind : format::kOperatorValues) {
    for (const Voice voice : kAllVoices) {
      for (int value = 0; value <= kLargestValue[kind_index(kind)]; ++value) {
        if (!reachable(kind, voice, value)) {
          continue;
        }
        ++reached;
        // Sustain 125 with three operators needs a sum of 1, as 127 - 16 * 1 / 6 is 125, which
        // spreads to {0, 1, 0, 0}.
        const std::array<int, 4> fields = operator_fields(kind, voice, value);
        for (int slot = 0; slot < 4; ++slot) {
          const bool sounds = kVoiceSlots[static_cast<int>(voice)][slot];
          EXPECT_TRUE(sounds || fields[slot] == 0);
          EXPECT_GE(fields[slot], 0);
          EXPECT_LE(fields[slot], voices::largest_field(kind, slot));
        }
        const int algorithm = kVoiceAlgorithms[static_cast<int>(voice)];
        const int derived =
            convert::ParameterExtractor::extract_value(kind, bank_of(kind, fields), 0, algorithm);
        // 45 stands for any raw value above 44, so the mean need not be 45: four operators get
        // {31, 31, 31, 255}, whose mean is 87.
        if (kind == EventKind::kDecay2 && value == kDecay2Above) {
          EXPECT_GT(derived, format::kDecay2Limit);
          EXPECT_EQ(fields[3] & 0x1F, 31) << "the chip plays its fastest second decay";
        } else {
          EXPECT_EQ(derived, value) << static_cast<int>(kind) << " voice " << static_cast<int>(voice);
        }
      }
    }
  }
  // Unreachable values are skipped above, so without this floor a table full of -1 would pass.
  EXPECT_GT(reached, 600);
}

TEST(Voices, FourOperatorsReachEveryOperandAndOneReachesTheEvenSustainsAndOddReleases) {
  for (const EventKind kind : format::kOperatorValues) {
    std::array<bool, 256> by_one{};
    std::array<bool, 256> by_four{};
    std::array<bool, 256> by_any{};
    for (int value = 0; value <= kLargestValue[kind_index(kind)]; ++value) {
      const int operand = operand_of(kind, value);
      // Decay2 44 and 45 share an operand, so hits are or-ed in: a plain assignment would keep
      // only the later value's answer.
      by_one[operand] = by_one[operand] || reachable(kind, Voice::kOne, value);
      by_four[operand] = by_four[operand] || reachable(kind, Voice::kFour, value);
      by_any[operand] = by_any[operand] || reachable(kind, Voice::kOne, value) ||
                        reachable(kind, Voice::kThree, value) || reachable(kind, Voice::kFour, value);
    }
    EXPECT_EQ(by_four, by_any) << static_cast<int>(kind);
    if (kind == EventKind::kSustain) {
      for (int operand = 2; operand <= 32; ++operand) {
        // One operator gives 127 - 8 * sum, sixteen values from 127 down to 7, hence every other
        // operand.
        EXPECT_EQ(by_one[operand], operand % 2 == 0) << operand;
      }
    }
    if (kind == EventKind::kRelease) {
      for (int release = 1; release <= 31; ++release) {
        EXPECT_EQ(by_one[8 * release], release % 2 == 1) << release;
      }
    }
  }
}

TEST(PeriodSettings, EachGivesItsPeriodFromBlocks3To7) {
  int periods = 0;
  int halved = 0;
  for (int p = 1; p < kPeriods; ++p) {
    const PeriodSetting s = kPeriodSettings[p];
    if (!s.exists()) {
      continue;
    }
    ++periods;
    halved += s.halvings > 0 ? 1 : 0;
    EXPECT_EQ(convert::PeriodCalculator::raw_period(s.fnum, s.block), p);
    EXPECT_GE(s.block, 3) << p;
  }
  // The loop skips periods without a setting, so only an exact count notices one that is lost.
  EXPECT_EQ(periods, 568);
  EXPECT_EQ(halved, 35);
  EXPECT_EQ(convert::PeriodCalculator::raw_period(kPeriodSettings[0].fnum, kPeriodSettings[0].block), 0);
  // The pitch sounded lies within a quarter tone of the one named
  // (fnum 617 at block 4, which also gives 725, lies further).
  for (const int p : {26, 88, 725, 1016}) {
    const PeriodSetting s = kPeriodSettings[p];
    const double sounded = s.fnum * double(1 << (s.block - 1));
    const double named = 111875.0 * 32 / (p + 1);
    EXPECT_LT(std::abs(std::log2(sounded / named)), 0.5 / 12) << p;
  }
  // The named pitch is 3580000 / 726, about 4931.1, and 617 * 8 = 4936 is about 4.9 off. The
  // factor 4 is that of block 3.
  EXPECT_LT(std::abs(kPeriodSettings[725].fnum * 4 - 111875.0 * 32 / 726),
            std::abs(617 * 8 - 111875.0 * 32 / 726));
}

}  // namespace
}  // namespace convrt::replay
