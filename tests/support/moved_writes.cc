#include "support/moved_writes.h"

#include <algorithm>
#include <optional>

namespace convrt::testing {
namespace {

// A channel by the port that holds it (0 or 1) and its number there (0 to 2).
struct Slot {
  int port;
  int index;
};

Slot slot_of(int channel) { return channel < 4 ? Slot{0, channel - 1} : Slot{1, channel - 4}; }

// What a port-0 key value's low three bits select: 0-2 channels 1-3, 3 and 4
// channel 4, 5 and 6 channels 5 and 6, 7 nothing.
std::optional<int> keyed_channel(int value) {
  static constexpr std::array<int, 8> kSelected = {1, 2, 3, 4, 4, 5, 6, 0};
  const int selected = kSelected[value % 8];
  return selected == 0 ? std::nullopt : std::optional<int>(selected);
}

// Whether a write to `reg` belongs to the channel its low two bits name.
bool addressed_to_channel(int reg) {
  if (reg % 4 == 3) {
    return false;
  }
  return (0x30 <= reg && reg <= 0x9F) || (0xA0 <= reg && reg <= 0xA6) || (0xB0 <= reg && reg <= 0xB6);
}

}  // namespace

std::vector<uint8_t> moved_writes(std::span<const uint8_t> log, const std::array<int, 5>& list) {
  // Where each of the log's channels goes: a stream channel 1 to 5, or 0.
  std::array<int, 7> target{};
  for (int place = 0; place < 5; ++place) {
    target[list[place]] = place + 1;
  }
  std::vector<uint8_t> out;
  size_t at = 0;
  if (!log.empty() && log[0] == 'G') {
    const size_t header = std::min<size_t>(256, log.size());
    out.insert(out.end(), log.begin(), log.begin() + static_cast<std::ptrdiff_t>(header));
    at = header;
  }
  while (at < log.size()) {
    const uint8_t code = log[at];
    if (code == 3) {
      const size_t n = std::min<size_t>(2, log.size() - at);
      out.insert(out.end(), log.begin() + static_cast<std::ptrdiff_t>(at),
                 log.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
      continue;
    }
    if (code != 1 && code != 2) {
      out.push_back(code);
      ++at;
      continue;
    }
    if (log.size() - at < 3) {
      // Cut by the end: nothing follows it to convert what it writes.
      out.insert(out.end(), log.begin() + static_cast<std::ptrdiff_t>(at), log.end());
      break;
    }
    const int port = code - 1;
    int reg = log[at + 1];
    int value = log[at + 2];
    at += 3;
    int new_port = port;
    if (reg == 0x28) {
      if (port == 0) {
        if (const std::optional<int> channel = keyed_channel(value)) {
          const int place = target[*channel];
          const int field = place == 0 ? 7 : place <= 3 ? place - 1 : place;
          value = value / 8 * 8 + field;
        }
      }
    } else if (addressed_to_channel(reg)) {
      const int channel = 3 * port + reg % 4 + 1;
      const int place = target[channel];
      if (place == 0) {
        continue;  // a channel left out: its writes go
      }
      const Slot to = slot_of(place);
      new_port = to.port;
      reg = reg - reg % 4 + to.index;
    }
    out.push_back(static_cast<uint8_t>(new_port + 1));
    out.push_back(static_cast<uint8_t>(reg));
    out.push_back(static_cast<uint8_t>(value));
  }
  return out;
}

std::vector<std::array<int, 5>> every_order(std::array<int, 5> channels) {
  std::sort(channels.begin(), channels.end());
  std::vector<std::array<int, 5>> orders;
  do {
    orders.push_back(channels);
  } while (std::next_permutation(channels.begin(), channels.end()));
  return orders;
}

}  // namespace convrt::testing
