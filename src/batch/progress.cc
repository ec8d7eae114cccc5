#include "batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cwchar>

#include "batch/convert_file.h"
#include "files/safe_text.h"
#include "files/system_calls.h"

namespace convrt::batch {

namespace {

/// Erases the row the cursor is on and returns to its start.
constexpr const char* kEraseRow = "\r\033[K";

/// How many columns the terminal has; 80 when it does not say.
size_t columns(int fd) {
  struct winsize size {};
  return ::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

/// The columns a character takes on a terminal, as the C library's UTF-8
/// locale tells them, whatever the user's locale: the names shown are UTF-8
/// (anything else is escaped). One where it cannot tell.
size_t width_of(char32_t character) {
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) {
    return 1;
  }
  const locale_t before = ::uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(character));
  ::uselocale(before);
  return width < 0 ? 1 : static_cast<size_t>(width);
}

/// The longest start of `text` that takes at most `columns` columns, a
/// UTF-8 sequence kept whole.
std::string cut_to(const std::string& text, size_t columns) {
  size_t used = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      character = character << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    used += width_of(character);
    if (used > columns) {
      return text.substr(0, i);
    }
    i += length;
  }
  return text;
}

}  // namespace

void ProgressLine::show(size_t done, size_t total, size_t failed, const std::string& current) {
  std::string line =
      std::string(kProgram) + ": " + std::to_string(done) + " of " + std::to_string(total) + " done";
  if (failed > 0) {
    line += ", " + std::to_string(failed) + " failed";
  }
  if (!current.empty()) {
    line += ": " + files::safe_text(current);
  }
  // One column short of the row, so that the cursor never wraps.
  put(kEraseRow + cut_to(line, columns(fd_) - 1));
  shown_ = true;
}

void ProgressLine::erase() {
  if (shown_) {
    put(kEraseRow);
    shown_ = false;
  }
}

void ProgressLine::put(const std::string& text) const {
  for (size_t at = 0; at < text.size();) {
    const ssize_t n = files::SystemCalls::real().write(fd_, text.data() + at, text.size() - at);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return;  // a terminal gone: the messages say the rest
    }
    at += static_cast<size_t>(n);
  }
}

}  // namespace convrt::batch
