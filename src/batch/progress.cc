#include "batch/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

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

/// The first `width` characters of `text`, a UTF-8 sequence kept whole.
std::string cut_to(const std::string& text, size_t width) {
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == width) {
      return text.substr(0, i);
    }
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
