#ifndef CONVRT_FILES_SAFE_TEXT_H_
#define CONVRT_FILES_SAFE_TEXT_H_

#include <string>
#include <string_view>

namespace convrt::files {

/// Text from a file, made safe to print on a terminal: every C0 control, DEL,
/// C1 control (also when written in UTF-8) and every byte that is not part of
/// valid UTF-8 becomes `\xNN`. Other valid UTF-8 is kept as it is.
std::string safe_text(std::string_view text);

}  // namespace convrt::files

#endif  // CONVRT_FILES_SAFE_TEXT_H_
