#include "logs/vgm/dac_streams.h"

#include <algorithm>
#include <cassert>

#include "format/gym_command_reader.h"
#include "logs/vgm/vgm_commands.h"

namespace convrt::logs::vgm {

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
    s.count = uint64_t{length} * s.rate / 1000;
  } else {
    const int64_t left = static_cast<int64_t>(bank_size(s)) - s.start - s.base;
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
    playing_.insert(std::lower_bound(playing_.begin(), playing_.end(), id), static_cast<uint8_t>(id));
  }
}

void DacStreams::anchor(Stream& s, uint64_t now, int periods) {
  assert(periods == 0 || periods == 1);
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

DacStreams::Reach DacStreams::reach(const Stream& s) const {
  const uint64_t size = bank_size(s);
  const uint64_t first = uint64_t{s.start} + s.base;
  // Place p reads first + p × step: those below `in_bank` lie in the bank.
  const uint64_t in_bank =
      first >= size ? 0 : std::min<uint64_t>((size - first + s.step - 1) / s.step, s.count);
  // A reversed stream reads place count − 1 − k at write k.
  return s.reverse ? Reach{s.count - in_bank, s.count} : Reach{0, in_bank};
}

void DacStreams::pass_unheard(uint64_t until) {
  // From the last, as `pass` may stop a stream and take it out of the list.
  for (size_t i = playing_.size(); i-- > 0;) {
    pass_unheard(playing_[i], until);
  }
}

void DacStreams::pass_unheard(int id, uint64_t until) {
  const Stream& s = streams_[id];
  if (!s.playing || s.due >= until) {
    return;
  }
  const bool counted = s.chip >= 0 && ((s.chip & kSecondChip) != 0 || (s.chip != kYm2612 && s.chip != kPsg));
  if (s.chip >= 0 && !counted && in_bank(s)) {
    return;  // the common case: the next write makes a command
  }
  const Reach r = reach(s);
  const uint64_t limit = s.loop ? UINT64_MAX : s.count - s.made;
  if (s.chip < 0 || counted || r.first == r.last) {
    const uint64_t inside = pass(id, due_before(s, until, limit));
    if (counted) {
      ((s.chip & kSecondChip) != 0 ? second_chip_writes_ : other_chip_writes_) += inside;
    }
    return;
  }
  // Up to the next write that reads a byte in the bank.
  uint64_t outside = 0;
  if (s.k < r.first) {
    outside = r.first - s.k;
  } else if (s.k >= r.last) {
    outside = s.loop ? s.count - s.k + r.first : s.count - s.k;
  }
  if (outside > 0) {
    pass(id, std::min(outside, due_before(s, until, limit)));
  }
}

namespace {
__extension__ using Wide = unsigned __int128;  // products of two 64-bit counts
}  // namespace

uint64_t DacStreams::due_before(const Stream& s, uint64_t until, uint64_t limit) {
  // Write i from now is due at due + i × whole + floor((remainder + i × part)
  // ÷ rate): from due + floor(i × 44100 ÷ rate) to one sample later. So every
  // write before `known` is due before `until`, and none from `bound` on.
  assert(s.rate > 0 && s.due < until);
  const uint64_t ahead = until - s.due;
  const Wide bound = Wide{ahead} * s.rate / kSampleRate + 2;
  const Wide known = Wide{ahead - 1} * s.rate / kSampleRate;
  const uint64_t most = bound < limit ? static_cast<uint64_t>(bound) : limit;
  const auto due = [&](uint64_t i) {
    return Wide{s.due} + Wide{i} * s.whole + (Wide{s.remainder} + Wide{i} * s.part) / s.rate;
  };
  uint64_t low = known < most ? std::max<uint64_t>(1, static_cast<uint64_t>(known)) : most;  // write 0 is due
  uint64_t high = most;
  while (low < high) {  // the first write from `low` to `high` due at `until` or later, or `high`
    const uint64_t middle = low + (high - low) / 2;
    if (due(middle) < until) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

uint64_t DacStreams::pass(int id, uint64_t n) {
  Stream& s = streams_[id];
  const Reach r = reach(s);
  // Writes k, k + 1, … (wrapping at the count) that fall in [first, last).
  const auto overlap = [&](uint64_t from, uint64_t to) {
    const uint64_t low = std::max(from, r.first);
    const uint64_t high = std::min(to, r.last);
    return high > low ? high - low : 0;
  };
  const uint64_t cycles = n / s.count;
  const uint64_t rest = n % s.count;
  uint64_t inside = cycles * (r.last - r.first) + overlap(s.k, s.k + rest);
  if (s.k + rest > s.count) {
    inside += overlap(0, s.k + rest - s.count);
  }
  s.made += n;
  s.k = (s.k + n) % s.count;
  if (!s.loop && s.made >= s.count) {
    halt(id);
    return inside;
  }
  if (s.rate != 0) {
    const Wide total = Wide{s.remainder} + Wide{n} * s.part;
    s.since += n * s.whole + static_cast<uint64_t>(total / s.rate);
    s.remainder = static_cast<uint64_t>(total % s.rate);
    s.due = s.anchor + s.since;
  }
  return inside;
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

uint64_t DacStreams::place(const Stream& s) {
  const uint64_t k = s.reverse ? s.count - 1 - s.k : s.k;
  return uint64_t{s.start} + s.base + k * s.step;
}

bool DacStreams::in_bank(const Stream& s) const { return place(s) < bank_size(s); }

format::StreamRun DacStreams::run(int id, uint64_t until) {
  // The writes due before the next of each other stream, which, at a tie,
  // goes first when its id is the lower.
  uint64_t bound = until;
  for (const uint8_t other : playing_) {
    const uint64_t due = streams_[other].due;
    if (other < id) {
      bound = std::min(bound, due);
    } else if (other > id && due < bound) {
      bound = due + 1;
    }
  }
  Stream& s = streams_[id];
  const Reach r = reach(s);
  format::StreamRun w;
  w.time = s.due;
  w.stream = id;
  if (s.chip == kYm2612) {
    w.head = {s.port == 0 ? format::kWritePort0 : format::kWritePort1, s.reg};
    w.size = 3;
  } else {
    w.head = {format::kWritePsg, 0};
    w.size = 2;
  }
  w.count = due_before(s, bound, r.last - s.k);
  w.bank = banks_.bank(s.bank).data();
  w.place = place(s);
  w.stride = s.reverse ? 0 - uint64_t{s.step} : s.step;
  pass(id, w.count);
  return w;
}

}  // namespace convrt::logs::vgm
