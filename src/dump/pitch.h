#ifndef CONVRT_DUMP_PITCH_H_
#define CONVRT_DUMP_PITCH_H_

#include <string>

namespace convrt::dump {

/// The YM2612's clock on the consoles the logs come from, in Hz.
inline constexpr double kChipClock = 7'670'453;

/// The pitch a stream's period stands for is this over (period + 1), in Hz.
/// The chip sounds fnum × 2^(block − 1) × clock ÷ (144 × 2^20) Hz, and for
/// blocks 3 to 7 the period's multiplier is that 2^(block − 1), so the
/// period plus one is about 111875 × 32 ÷ (fnum × 2^(block − 1)). Blocks 1
/// and 2 (whose multiplier is 4 as well) and periods halved to fit ten bits
/// come out one or two octaves off, and the stream cannot tell them apart.
inline constexpr double kPeriodHertz = 111'875.0 * 32 * kChipClock / (144.0 * 1024 * 1024);

/// The note a period stands for as a MIDI number, with its fraction: 69 is
/// A4 (440 Hz), a semitone is 1. Periods of 0 sound nothing; give them none.
double note_number(int period);

/// The nearest whole note: the row a period is drawn in.
int nearest_note(int period);

/// "C4", "F#3", "A-1": the name of a MIDI note number.
std::string note_name(int note);

}  // namespace convrt::dump

#endif  // CONVRT_DUMP_PITCH_H_
