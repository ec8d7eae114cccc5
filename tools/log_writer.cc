/*
 * Turns MIDI notes into chip pitches and plays a fixed tune into a LogWriter. The instruments go
 * in first, then twelve melody steps of 20 frames, then the slide and a 30-frame tail. Each note
 * has its frequency written before its key-on, so it starts at the right pitch.
 */
#include "log_writer.h"

#include <cmath>

namespace convrt::tools {

Pitch pitch_of(int midi_note) {
  // fnum = f × 2^20 / 53267 / 2^(block − 1) at the chip's 7.67 MHz clock.
  const double hz = 440.0 * std::pow(2.0, (midi_note - 69) / 12.0);
  int block = 0;
  double fnum = hz * 1048576.0 / 53267.0 * 2.0;
  // Each halving moves the note up one block: A4 (note 69) starts near 17323 and after four
  // halvings gives fnum 1083 in block 4.
  while (fnum >= 2048.0 && block < 7) {
    fnum /= 2.0;
    ++block;
  }
  while (fnum < 1024.0 && block > 4) {
    fnum *= 2.0;
    --block;
  }
  return {static_cast<int>(std::lround(std::fmin(fnum, 2047.0))), block};
}

std::vector<uint8_t> example_tune() {
  LogWriter log;
  log.instrument(1, 7, 0x18, 31, 8, 3, 0x27);   // lead: four operators in parallel
  log.instrument(2, 4, 0x20, 28, 12, 5, 0x4A);  // bass
  log.instrument(3, 5, 0x10, 20, 4, 2, 0x1F);   // pad
  log.frames(2);
  const int melody[] = {72, 74, 76, 77, 79, 77, 76, 74, 72, 76, 79, 84};
  const int bass[] = {48, 48, 43, 43, 45, 45, 41, 43, 48, 48, 43, 48};
  for (int i = 0; i < 12; ++i) {
    const Pitch lead = pitch_of(melody[i]);
    const Pitch low = pitch_of(bass[i]);
    log.frequency(1, lead.fnum, lead.block);
    log.key(1, true);
    // A bass note starts on an even step and is keyed off 14 frames into the next, so it holds for
    // 34 frames.
    if (i % 2 == 0) {
      log.frequency(2, low.fnum, low.block);
      log.key(2, true);
    }
    log.psg(0x90 | (i % 16));
    log.frames(14);
    log.key(1, false);
    if (i % 2 == 1) {
      log.key(2, false);
    }
    log.frames(6);
  }
  // A slide on the pad: one frequency step a frame up an octave.
  const Pitch from = pitch_of(60);
  log.frequency(3, from.fnum, from.block);
  log.key(3, true);
  for (int step = 0; step < 60; ++step) {
    log.frequency(3, from.fnum + step * from.fnum / 60, from.block);
    log.frame_end();
  }
  log.key(3, false);
  log.frames(30);
  return log.bytes();
}

}  // namespace convrt::tools
