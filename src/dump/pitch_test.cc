#include "dump/pitch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace convrt::dump {
namespace {

TEST(Pitch, PeriodsNameTheNotesTheChipPlays) {
  // The relation, worked out apart: 7,670,453 Hz ÷ 144 ÷ 2^20 per unit of
  // fnum × 2^(block − 1), times 111875 × 32.
  EXPECT_NEAR(kPeriodHertz, 181'862, 0.5);
  struct Case {
    int period;
    const char* note;
  };
  const Case cases[] = {
      {26, "G#8"}, {1016, "F3"},  // the ends of what the frame step makes
      {412, "A4"},                // 181862 ÷ 413 = 440.3 Hz
      {694, "C4"},                // 261.7 Hz
      {725, "B3"},                // 250.5 Hz: a quarter-tone flat, still nearer B3 than C4
  };
  for (const Case& c : cases) {
    EXPECT_EQ(note_name(nearest_note(c.period)), c.note) << c.period;
  }
}

TEST(Pitch, NoteNamesOfEveryOctave) {
  const std::pair<int, const char*> cases[] = {{0, "C-1"},  {11, "B-1"}, {60, "C4"},   {61, "C#4"},
                                               {127, "G9"}, {-1, "B-2"}, {-12, "C-2"}, {-13, "B-3"}};
  for (const auto& [note, name] : cases) {
    EXPECT_EQ(note_name(note), name) << note;
  }
}

}  // namespace
}  // namespace convrt::dump
