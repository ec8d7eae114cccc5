/*
 * Turns a stream's period into a MIDI note and spells that note as a name with its octave.
 */
#include "dump/pitch.h"

#include <array>
#include <cmath>

namespace convrt::dump {

double note_number(int period) { return 69 + 12 * std::log2(kPeriodHertz / (period + 1.0) / 440); }

int nearest_note(int period) { return static_cast<int>(std::lround(note_number(period))); }

std::string note_name(int note) {
  static constexpr std::array<const char*, 12> kNames = {"C",  "C#", "D",  "D#", "E",  "F",
                                                         "F#", "G",  "G#", "A",  "A#", "B"};
  // Division truncates toward zero, so negatives are shifted first: -13 gives -12 / 12 - 2 = -3,
  // and its step -1 wraps to 11, hence B-3.
  const int octave = note >= 0 ? note / 12 - 1 : (note + 1) / 12 - 2;
  const int step = ((note % 12) + 12) % 12;
  return std::string(kNames[step]) + std::to_string(octave);
}

}  // namespace convrt::dump
