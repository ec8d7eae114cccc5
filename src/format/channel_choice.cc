/*
 * Turns a list of five channels into two tables that mirror each other: `list_` holds the log
 * channel for each stream place, and `place_` the place for each log channel, 0 meaning left out.
 * Text goes through `parse`, which checks it before the constructor, where nothing is checked;
 * `move` then reads `place_` for the writes it is given.
 */
#include "format/channel_choice.h"

#include <algorithm>
#include <vector>

#include "base/decimal.h"
#include "base/error.h"

namespace convrt::format {

namespace {

std::string quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace

ChannelChoice::ChannelChoice(const List& list) : list_(list) {
  // With 6,1,2,3,4, `place_[6]` becomes 1 and `place_[4]` 5, while `place_[5]` keeps its 0. A
  // number above 6 would write past the array.
  for (int place = 1; place <= kConvertedChannels; ++place) {
    place_[list_[place - 1]] = place;
  }
}

ChannelChoice ChannelChoice::parse(std::string_view text) {
  std::vector<int> channels;
  for (size_t start = 0;;) {
    // The last item has no comma after it, so `npos` is brought down to the text's end. After a
    // trailing comma `start` equals the size, and one more round finds an empty item.
    const size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = text.substr(start, comma - start);
    const std::optional<uint64_t> channel = base::parse_decimal(item);
    if (!channel) {
      throw base::UsageError(
          quoted(item.empty() ? text : item) +
          (item.empty() ? " leaves a channel out between commas" : " is not a channel number"));
    }
    if (*channel < 1 || *channel > kChannels) {
      throw base::UsageError("there is no channel " + std::string(item) + ", only 1 to 6");
    }
    const int c = static_cast<int>(*channel);
    // Looked for before the count is checked, so "1,1" is refused for the repeat and not for its
    // length.
    if (std::find(channels.begin(), channels.end(), c) != channels.end()) {
      throw base::UsageError("channel " + std::to_string(c) + " is named twice");
    }
    channels.push_back(c);
    if (comma == text.size()) {
      break;
    }
    start = comma + 1;
  }
  if (channels.size() != kConvertedChannels) {
    throw base::UsageError(std::string(text) + " names " + std::to_string(channels.size()) +
                           " channels, not 5");
  }
  List list{};
  std::copy(channels.begin(), channels.end(), list.begin());
  return ChannelChoice(list);
}

bool ChannelChoice::in_place() const { return *this == ChannelChoice(); }

int ChannelChoice::left_out() const {
  for (int c = 1; c <= kChannels; ++c) {
    if (place_[c] == 0) {
      return c;
    }
  }
  return 0;  // not reached: five of six channels are chosen
}

std::string ChannelChoice::text() const {
  std::string text;
  for (const int c : list_) {
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(c);
  }
  return text;
}

}  // namespace convrt::format
