#include "bench_log.h"

#include <array>

#include "input/command_reader.h"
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

/// One tune's worth of frames: a few bars of notes on six channels.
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

template <typename Emit>
void generate(uint64_t size, bool drums, uint32_t seed, Emit&& emit) {
  LogWriter log;
  auto& bytes = log.bytes();
  bytes.assign(kHeaderSize, 0);
  bytes[0] = kHeaderMark;  // a header the converter skips
  Song song(drums, seed);
  uint64_t written = 0;
  for (int frame = 0; written + bytes.size() < size; ++frame) {
    if (frame % 3600 == 0) {
      song.setup(log);  // a new song every minute
    }
    song.frame(log);
    if (bytes.size() >= 1 << 16) {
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

void write_bench_log(std::FILE* out, uint64_t size, bool drums, uint32_t seed) {
  generate(size, drums, seed,
           [out](const std::vector<uint8_t>& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), out); });
}

std::vector<uint8_t> bench_log(uint64_t size, bool drums, uint32_t seed) {
  std::vector<uint8_t> all;
  generate(size, drums, seed,
           [&all](const std::vector<uint8_t>& bytes) { all.insert(all.end(), bytes.begin(), bytes.end()); });
  return all;
}

}  // namespace convrt::tools
