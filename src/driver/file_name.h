#ifndef CONVRT_DRIVER_FILE_NAME_H_
#define CONVRT_DRIVER_FILE_NAME_H_

#include <optional>
#include <string>
#include <string_view>

namespace convrt::driver {

/// The file name in a typed answer: its first field. Blanks and tabs before it
/// are skipped; a quoted name runs to the next double quote (or the end),
/// otherwise the name ends at a comma or the end, trailing blanks removed.
/// Nothing but blanks may follow it: otherwise there is no name and the
/// question is asked again.
std::optional<std::string> first_field(std::string_view answer);

/// The message for a name that cannot be opened whatever the file system
/// holds: empty, a character that names may not hold, or a drive prefix
/// (a letter and a colon), which this platform does not have.
std::optional<std::string_view> name_error(std::string_view name);

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_FILE_NAME_H_
