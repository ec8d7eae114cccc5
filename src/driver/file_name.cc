/*
 * Takes a file name out of a typed answer and refuses names that their characters alone rule out.
 * The driver repeats the first step until it gives a name, then applies the second to both names
 * before opening any file.
 */
#include "driver/file_name.h"

#include "driver/fatal_error.h"

namespace convrt::driver {

std::optional<std::string> first_field(std::string_view answer) {
  size_t i = answer.find_first_not_of(" \t");
  if (i == std::string_view::npos) {
    return std::string();
  }
  std::string_view name;
  std::string_view rest;
  if (answer[i] == '"') {
    const size_t close = answer.find('"', i + 1);
    name = answer.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1);
    rest = close == std::string_view::npos ? std::string_view() : answer.substr(close + 1);
  } else {
    const size_t comma = answer.find(',', i);
    name = answer.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    // The comma stays in the rest, so even an answer with nothing after its comma yields no name.
    rest = comma == std::string_view::npos ? std::string_view() : answer.substr(comma);
    // When the answer starts with a comma nothing is found, and npos + 1 wraps to 0, which leaves
    // the name empty.
    const size_t last = name.find_last_not_of(' ');
    name = name.substr(0, last + 1);
  }
  if (rest.find_first_not_of(' ') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name);
}

namespace {

bool is_letter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

std::optional<std::string_view> name_error(std::string_view name) {
  if (name.empty()) {
    return message::kBadFileNameOrNumber;
  }
  const bool drive = name.size() >= 2 && is_letter(name[0]) && name[1] == ':';
  for (size_t i = drive ? 2 : 0; i < name.size(); ++i) {
    const auto ch = static_cast<unsigned char>(name[i]);
    if (ch < 0x20 || ch == 0x7F ||
        std::string_view("*?\"+,:;<=>[]|").find(static_cast<char>(ch)) != std::string_view::npos) {
      return message::kBadFileName;
    }
  }
  // The drive is reported only after the characters pass: C:a:b fails on its second colon as a bad
  // name, while C:song.gym gets here.
  if (drive) {
    return message::kDeviceUnavailable;
  }
  return std::nullopt;
}

}  // namespace convrt::driver
