#include "bench_log.h"

#include <array>

#include "format/gym_command_reader.h"
#include "format/ym2612.h"
#include "log_writer.h"

namespace convrt::tools {

namespace {

/// A small deterministic generator, so that the logs are the same everywhere.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761U + 1) {}
  int below(int n) {
    state_ = state_ * 1664525U + 1013904223U;
    return static_cast<int>((state_ >> 8) % static_cast<uint32_t>(n));
  }

 private:
  uint32_t state_;
};

/// One tune's worth of frames at the extremes: a note change on some
/// channel nearly every frame, and with drums long sample runs in a third of
/// the frames.
class Song {
 public:
  Song(bool drums, uint32_t seed) : drums_(drums), random_(seed) {}

  void setup(LogWriter& log) {
    for (int channel = 1; channel <= 6; ++channel) {
      log.instrument(channel, (channel + program_) % 8, 0x08 + random_.below(0x30), 16 + random_.below(16),
                     random_.below(32), random_.below(40), random_.below(256));
    }
    ++program_;
  }

  void frame(LogWriter& log) {
    for (int channel = 1; channel <= 6; ++channel) {
      Voice& voice = voices_[channel - 1];
      if (voice.left == 0) {
        if (voice.on) {
          log.key(channel, false);
          voice.on = false;
          voice.left = 1 + random_.below(4);
        } else {
          const Pitch pitch = pitch_of(36 + channel * 5 + random_.below(24));
          voice.fnum = pitch.fnum;
          voice.block = pitch.block;
          voice.slide = random_.below(6) == 0 ? random_.below(9) - 4 : 0;
          log.frequency(channel, voice.fnum, voice.block);
          log.channel_write(channel, 0x40, 12, random_.below(0x20));  // accent
          log.key(channel, true);
          voice.on = true;
          voice.left = 4 + random_.below(20);
        }
      } else if (voice.on && voice.slide != 0) {
        voice.fnum = (voice.fnum + voice.slide) & 0x7FF;
        log.frequency(channel, voice.fnum, voice.block);
      }
      --voice.left;
    }
    if (random_.below(4) == 0) {
      log.psg(0x80 | random_.below(128));
      log.psg(random_.below(64));
    }
    if (drums_ && random_.below(3) == 0) {
      // A drum sample played at about 13 kHz: a couple of hundred writes.
      log.write(0, 0x2B, 0x80);
      const int samples = 150 + random_.below(150);
      for (int i = 0; i < samples; ++i) {
        log.write(0, 0x2A, 0x80 + ((i * 37 + random_.below(16)) & 0x7F));
      }
    }
    log.frame_end();
  }

 private:
  struct Voice {
    bool on = false;
    int left = 0;
    int fnum = 0;
    int block = 4;
    int slide = 0;
  };
  bool drums_;
  Random random_;
  int program_ = 0;
  std::array<Voice, 6> voices_{};
};

/// Frames in the proportions of real game music: most bytes in sample writes
/// (long runs, and single ones interleaved with writes to 0x27), a frame end
/// every 56 bytes or so, a few other writes a frame (frequency writes most,
/// then key, level and rate writes, an instrument change now and then, PSG
/// writes), and about four frames in ten changing something. Notes start on
/// the rows of a tracker-like tempo; between rows a driver rewrites
/// frequencies with a vibrato too small to change a period, and fades levels.
class Music {
 public:
  explicit Music(uint32_t seed) : random_(seed) {}

  void setup(LogWriter& log) {
    for (int channel = 1; channel <= 6; ++channel) {
      instrument(log, channel);
    }
    frames_per_row_ = 4 + random_.below(4);
  }

  void frame(LogWriter& log) {
    const bool row = ++frame_in_row_ >= frames_per_row_;
    if (row) {
      frame_in_row_ = 0;
    }
    for (int channel = 1; channel <= 6; ++channel) {
      Voice& voice = voices_[channel - 1];
      if (row && random_.below(100) < 34) {
        if (voice.on && random_.below(3) == 0) {
          log.key(channel, false);
          voice.on = false;
          continue;
        }
        const Pitch pitch = pitch_of(36 + channel * 5 + random_.below(24));
        voice.fnum = pitch.fnum;
        voice.block = pitch.block;
        voice.vibrato = random_.below(2) == 0;
        voice.fade = random_.below(2) == 0;
        voice.level = 0x04 + random_.below(0x18);
        if (voice.on) {
          log.key(channel, false);
        }
        log.frequency(channel, voice.fnum, voice.block);
        if (random_.below(2) == 0) {
          log.channel_write(channel, 0x40, 12, voice.level);
        }
        log.key(channel, true);
        voice.on = true;
      } else if (voice.on && voice.vibrato && random_.below(4) == 0) {
        // A step or two around the note: the period is held.
        log.frequency(channel, voice.fnum + random_.below(3) - 1, voice.block);
      } else if (voice.on && voice.fade && random_.below(3) == 0 && voice.level < 0x7E) {
        voice.level += 2;
        log.channel_write(channel, 0x40, 12, voice.level);
      }
    }
    if (random_.below(100) < 6) {
      // An envelope tweak: one rate of one operator, in the five bits a
      // driver writes (a second decay rate above 44 would make every frame
      // changed, which real music hardly ever has).
      log.channel_write(1 + random_.below(6), 0x50 + 0x10 * random_.below(4), 4 * random_.below(4),
                        random_.below(32));
    }
    if (random_.below(1000) < 4) {
      instrument(log, 1 + random_.below(6));
    }
    for (int i = random_.below(2) == 0 ? 1 + random_.below(3) : 0; i > 0; --i) {
      log.psg(random_.below(256));
    }
    samples(log);
    log.frame_end();
  }

 private:
  struct Voice {
    bool on = false;
    bool vibrato = false;
    bool fade = false;
    int fnum = 0;
    int block = 4;
    int level = 0;
  };

  void instrument(LogWriter& log, int channel) {
    const int algorithm = random_.below(8);
    log.channel_write(channel, 0xB0, 0, algorithm);
    for (const int slot : {0, 4, 8, 12}) {
      log.channel_write(channel, 0x30, slot, random_.below(128));
      log.channel_write(channel, 0x40, slot, random_.below(0x30));
      log.channel_write(channel, 0x50, slot, 16 + random_.below(16));
      log.channel_write(channel, 0x60, slot, random_.below(32));
      log.channel_write(channel, 0x70, slot, random_.below(32));
      log.channel_write(channel, 0x80, slot, random_.below(256));
      log.channel_write(channel, 0x90, slot, 0);
    }
  }

  /// A drum plays over a few frames, as one run of sample writes a frame or
  /// as single sample writes each after a write to 0x27 (the driver keeping
  /// channel 3's mode as it streams).
  void samples(LogWriter& log) {
    if (drum_frames_ == 0) {
      if (random_.below(1000) >= 35) {
        return;
      }
      drum_frames_ = 1 + random_.below(5);
      interleaved_ = random_.below(2) == 0;
      log.write(0, 0x2B, 0x80);
    }
    --drum_frames_;
    if (interleaved_) {
      for (int i = 20 + random_.below(60); i > 0; --i) {
        log.write(0, 0x27, 0x15);
        log.write(0, format::kSampleRegister, 0x80 + random_.below(128));
      }
      return;
    }
    for (int i = 45 + random_.below(280); i > 0; --i) {
      log.write(0, format::kSampleRegister, 0x80 + random_.below(128));
    }
  }

  Random random_;
  int frames_per_row_ = 6;
  int frame_in_row_ = 0;
  int drum_frames_ = 0;
  bool interleaved_ = false;
  std::array<Voice, 6> voices_{};
};

template <typename Emit>
void generate(uint64_t size, BenchKind kind, uint32_t seed, Emit&& emit) {
  LogWriter log;
  auto& bytes = log.bytes();
  bytes.assign(format::kHeaderSize, 0);
  bytes[0] = format::kHeaderMark;  // a header the converter skips
  Song song(kind == BenchKind::kDrums, seed);
  Music music(seed);
  uint64_t written = 0;
  for (int frame = 0; written + bytes.size() < size; ++frame) {
    if (kind == BenchKind::kMusic) {
      if (frame % 3600 == 0) {
        music.setup(log);  // a new song every minute
      }
      music.frame(log);
    } else {
      if (frame % 3600 == 0) {
        song.setup(log);
      }
      song.frame(log);
    }
    if (bytes.size() >= 1 << 16) {
      if (written + bytes.size() > size) {
        bytes.resize(size - written);  // the last block, cut to the size asked for
      }
      written += bytes.size();
      emit(bytes);
      bytes.clear();
    }
  }
  if (written + bytes.size() > size) {
    bytes.resize(size - written);
  }
  emit(bytes);
}

}  // namespace

void write_bench_log(std::FILE* out, uint64_t size, BenchKind kind, uint32_t seed) {
  generate(size, kind, seed,
           [out](const std::vector<uint8_t>& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); });
}

std::vector<uint8_t> bench_log(uint64_t size, BenchKind kind, uint32_t seed) {
  std::vector<uint8_t> all;
  generate(size, kind, seed,
           [&all](const std::vector<uint8_t>& bytes) { all.insert(all.end(), bytes.begin(), bytes.end()); });
  return all;
}

}  // namespace convrt::tools
