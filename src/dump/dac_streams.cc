/*
 * Works out when each DAC stream of a VGM makes its next write and which bytes that write holds.
 * The setters fill in a stream; start and start_block settle its first byte, count and direction
 * and pass through begin, which lists its id in playing_. Each call of write then hands out the
 * write that is due and steps the stream to the next one, until the count of a stream that does
 * not loop runs out and halt unlists it.
 */
#include "dump/dac_streams.h"

#include <algorithm>

namespace convrt::dump::vgm {

namespace {
constexpr int kYm2612 = 0x02;
constexpr int kPsg = 0x00;
constexpr int kSecondChip = 0x80;
}  // namespace

uint64_t DacStreams::bank_size(const Stream& s) const {
  return s.bank < kBanks ? banks_.bank(s.bank).size() : 0;
}

void DacStreams::setup(int id, uint8_t chip, uint8_t port, uint8_t reg) {
  if (id == kAll) return;
  Stream& s = streams_[id];
  s.chip = chip;
  s.port = port;
  s.reg = reg;
}

void DacStreams::set_data(int id, uint8_t bank, uint8_t step, uint8_t base) {
  if (id == kAll) return;
  Stream& s = streams_[id];
  s.bank = bank;
  // A step of 0 is stored as 1, because start and start_block divide by it.
  s.step = step == 0 ? 1 : step;
  s.base = base;
}

void DacStreams::set_rate(int id, uint32_t hz, uint64_t now) {
  if (id == kAll) return;
  Stream& s = streams_[id];
  s.rate = hz;
  if (s.playing) {
    anchor(s, now, 1);  // the next write not yet made is the first after now
  }
}

void DacStreams::start(int id, uint32_t start, uint8_t mode, uint32_t length, uint64_t now) {
  const int length_mode = mode & 0x0F;
  if (id == kAll || length_mode < 1 || length_mode > 3) return;
  Stream& s = streams_[id];
  if (start != 0xFFFFFFFF) {
    s.start = start;
  }
  if (length_mode == 1) {
    s.count = length;
  } else if (length_mode == 2) {
    // The length is in milliseconds here: 250 at 8000 Hz gives 2000 writes. A later set_rate does
    // not change the count.
    s.count = uint64_t{length} * s.rate / 1000;
  } else {
    const int64_t left = static_cast<int64_t>(bank_size(s)) - s.start - s.base;
    // Rounded up, so 10 bytes left at step 4 give 3 writes, at 0, 4 and 8.
    s.count = left <= 0 ? 0 : static_cast<uint64_t>((left + s.step - 1) / s.step);
  }
  s.loop = (mode & 0x80) != 0;
  s.reverse = (mode & 0x10) != 0;
  begin(id, now);
}

bool DacStreams::start_block(int id, uint16_t block, uint8_t flags, uint64_t now) {
  if (id == kAll) return true;
  Stream& s = streams_[id];
  const std::optional<Block> found = s.bank < kBanks ? banks_.block(s.bank, block) : std::nullopt;
  if (!found) {
    return false;
  }
  s.start = static_cast<uint32_t>(found->start);
  s.count = found->size / s.step;
  s.loop = (flags & 0x01) != 0;
  s.reverse = (flags & 0x10) != 0;
  begin(id, now);
  return true;
}

void DacStreams::begin(int id, uint64_t now) {
  Stream& s = streams_[id];
  if (s.count == 0) {
    halt(id);
    return;
  }
  s.made = 0;
  s.k = 0;
  anchor(s, now, 0);
  if (!s.playing) {
    s.playing = true;
    // Kept sorted by id; the check of playing keeps a restarted stream from being listed twice.
    playing_.insert(std::lower_bound(playing_.begin(), playing_.end(), id), static_cast<uint8_t>(id));
  }
}

void DacStreams::anchor(Stream& s, uint64_t now, int periods) {
  s.whole = s.rate == 0 ? 0 : kSampleRate / s.rate;
  s.part = s.rate == 0 ? 0 : kSampleRate % s.rate;
  s.anchor = now;
  s.since = 0;
  s.remainder = 0;
  s.due = s.rate == 0 ? UINT64_MAX : now;
  if (periods == 1) {
    step(s);
  }
}

// Carries the fraction of a sample in remainder, so rounding never adds up. If kSampleRate is
// 44100, a rate of 8000 has whole 5 and part 4100, and the writes fall 5, 11, 16 and 22 samples
// after the anchor.
void DacStreams::step(Stream& s) {
  if (s.rate == 0) {
    return;
  }
  s.since += s.whole;
  s.remainder += s.part;
  if (s.remainder >= s.rate) {
    s.remainder -= s.rate;
    ++s.since;
  }
  s.due = s.anchor + s.since;
}

void DacStreams::stop(int id) {
  if (id != kAll) {
    halt(id);
    return;
  }
  for (const uint8_t each : playing_) {
    streams_[each].playing = false;
  }
  playing_.clear();
}

void DacStreams::halt(int id) {
  Stream& s = streams_[id];
  if (s.playing) {
    s.playing = false;
    playing_.erase(std::find(playing_.begin(), playing_.end(), id));
  }
}

void DacStreams::write(int id, StreamWrite& w) {
  Stream& s = streams_[id];
  w.time = s.due;
  w.stream = id;
  const uint64_t k = s.reverse ? s.count - 1 - s.k : s.k;
  const uint64_t at = uint64_t{s.start} + s.base + k * s.step;
  // A position outside the bank yields no bytes, yet the stream still moves on below and keeps its
  // timing.
  if (at < bank_size(s) && s.chip >= 0) {
    const uint8_t value = banks_.bank(s.bank)[at];
    if ((s.chip & kSecondChip) != 0) {
      ++second_chip_writes_;
    } else if (s.chip == kYm2612) {
      w.bytes = {static_cast<uint8_t>(s.port == 0 ? 0x01 : 0x02), s.reg, value};
      w.size = 3;
    } else if (s.chip == kPsg) {
      w.bytes = {0x03, value, 0};
      w.size = 2;
    } else {
      ++other_chip_writes_;
    }
  }
  ++s.made;
  s.k = s.k + 1 == s.count ? 0 : s.k + 1;
  if (!s.loop && s.made >= s.count) {
    halt(id);
  } else {
    step(s);
  }
}

}  // namespace convrt::dump::vgm
