/*
 * Tells from a log's first bytes that it is not GYM commands, and words the message with the
 * command that converts it. HeadKeepingSource gathers those bytes as reads pass through it, so its
 * head holds only what has been read so far.
 */
#include "driver/log_word.h"

#include <algorithm>

#include "format/log_kind.h"

namespace convrt::driver {

size_t HeadKeepingSource::read(uint8_t* data, size_t capacity) {
  const size_t n = input_.read(data, capacity);
  // head_ never outgrows the header size, so the unsigned difference cannot wrap; once it is full,
  // 0 bytes are kept.
  const size_t kept = std::min(n, format::kGymxHeaderSize - head_.size());
  head_.insert(head_.end(), data, data + kept);
  return n;
}

std::string shell_quoted(const std::string& name) {
  const bool plain =
      !name.empty() && name.front() != '-' && std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
               std::string_view("_./-+@%").find(ch) != std::string_view::npos;
      });
  if (plain) {
    return name;
  }
  // The ./ keeps a name with a leading '-' from being taken for an option.
  std::string quoted = name.starts_with('-') ? "'./" : "'";
  for (const char ch : name) {
    // Nothing escapes a quote inside single quotes, so they are closed, \' added, and opened
    // again.
    quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  }
  return quoted + "'";
}

std::optional<std::string> log_word(const std::vector<uint8_t>& head, const std::string& in,
                                    const std::string& out) {
  const char* what = nullptr;
  switch (format::log_kind(head.data(), head.size())) {
    case format::LogKind::kVgm:
      what = "is a VGM log";
      break;
    case format::LogKind::kGzip:
      what = "is gzipped (a VGZ or another packed log)";
      break;
    case format::LogKind::kGymx:
      what = "begins with a GYMX header (its commands may be packed)";
      break;
    case format::LogKind::kGym:
      return std::nullopt;
  }
  return "convrt: " + in + " " + what + ", not GYM commands; convert it with: convrt-batch -o " +
         shell_quoted(out) + " " + shell_quoted(in);
}

}  // namespace convrt::driver
