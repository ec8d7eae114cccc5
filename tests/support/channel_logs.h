#ifndef CONVRT_TESTS_SUPPORT_CHANNEL_LOGS_H_
#define CONVRT_TESTS_SUPPORT_CHANNEL_LOGS_H_

#include <cstdint>
#include <vector>

#include "log_writer.h"

namespace convrt::testing {

/// A song of six FM channels: channel 6 carries the melody (eight notes),
/// channel 5 one note, channel 4 none, channels 1 to 3 a few; each note at
/// its own pitch, so that a channel in the wrong place shows.
inline std::vector<uint8_t> channel6_melody_log() {
  tools::LogWriter log;
  for (int c = 1; c <= 6; ++c) {
    log.instrument(c, c % 8, 4 * c, 20 + c, 10 + c, 5 + c, 0x20 + c);
  }
  log.frame_end();
  const int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
  for (int i = 0; i < 8; ++i) {
    const tools::Pitch melody = tools::pitch_of(notes[i]);
    log.frequency(6, melody.fnum, melody.block);
    log.key(6, true);
    if (i < 3) {
      const tools::Pitch bass = tools::pitch_of(36 + 12 * (i % 2) + i);
      log.frequency(i + 1, bass.fnum, bass.block);
      log.key(i + 1, true);
    }
    if (i == 4) {
      log.frequency(5, 0x300, 5);
      log.key(5, true);
    }
    log.frames(6);
    log.key(6, false);
    log.write(1, 0x28, 0);  // port 1: repeats channel 6's key-off
    log.frames(2);
  }
  log.key(1, false);
  log.key(5, false);
  log.frames(3);
  return log.bytes();
}

/// Channel 6 plays samples (the DAC on) in frames 3 to 13 (switched off in
/// 13), FM notes after them, samples again in frames 20 and 21 (switched on
/// in 20, off in 21); key-ons of channel 6 come amid the samples too.
/// Channels 1 and 2 play FM.
inline std::vector<uint8_t> channel6_samples_log() {
  tools::LogWriter log;
  for (int c : {1, 2, 6}) {
    log.instrument(c, 7, 8, 31, 5, 3, 0x44);
  }
  const tools::Pitch pitch = tools::pitch_of(57);
  log.frequency(1, pitch.fnum, pitch.block);
  log.frequency(6, pitch.fnum + 40, pitch.block);
  log.key(1, true);
  log.frames(2);
  log.write(0, 0x2B, 0x80);
  for (int frame = 3; frame <= 12; ++frame) {
    for (int i = 0; i < 12; ++i) {
      log.write(0, 0x2A, (frame * 31 + i * 7) & 0xFF);
    }
    if (frame % 4 == 0) {
      log.key(6, true);  // keyed on while it plays samples: no FM note
    }
    log.frame_end();
  }
  log.write(0, 0x2B, 0x00);
  log.frame_end();  // frame 13: on at its start
  for (int i = 0; i < 3; ++i) {
    log.key(6, false);
    log.frames(1);
    log.frequency(6, pitch.fnum + 60 * i, pitch.block + 1);
    log.key(6, true);
    log.key(2, i % 2 == 0);
    log.frames(1);
  }
  log.write(0, 0x2B, 0x80);
  log.write(0, 0x2A, 0x10);
  log.frame_end();  // frame 20
  log.write(0, 0x2B, 0x00);
  log.frame_end();  // frame 21
  log.frames(4);
  return log.bytes();
}

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_CHANNEL_LOGS_H_
