/*
 * Checks by tables what name a typed answer yields and which message a name is refused with. No
 * file is opened: both functions work on the text alone.
 */
#include "driver/file_name.h"

#include <gtest/gtest.h>

#include "driver/fatal_error.h"

namespace convrt::driver {
namespace {

TEST(FileName, FirstField) {
  struct Case {
    const char* answer;
    // An empty string is a name that was found empty, as for a blank answer; nullopt means the
    // question is to be asked again.
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"song.gym", "song.gym"},
      {"  \t song.gym   ", "song.gym"},
      {"my song.gym", "my song.gym"},
      {"\"my file.gym\"", "my file.gym"},
      {"  \"my file.gym\"   ", "my file.gym"},
      {"\"unclosed name", "unclosed name"},
      {"\"a,b\"", "a,b"},
      {"", ""},
      {"   ", ""},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {"a ,  ", std::nullopt},
      {"\"a\" b", std::nullopt},
      {"\"a\",", std::nullopt},
      {",", std::nullopt},
  };
  // The brackets make leading and trailing blanks visible in a failure message.
  for (const Case& c : cases) {
    EXPECT_EQ(first_field(c.answer), c.name) << "answer [" << c.answer << "]";
  }
}

TEST(FileName, NamesRefusedBeforeAnyOpen) {
  struct Case {
    const char* name;
    std::optional<std::string_view> error;
  };
  // A colon is judged by its place: second after a letter it makes a drive, as in a:b, but ab:c
  // and 1:a are bad names. The two bytes 0xC3 0xA9 pass, since bytes above 0x7F are not refused.
  const Case cases[] = {
      {"", message::kBadFileNameOrNumber},
      {"song.gym", std::nullopt},
      {"dir/sub dir/song-1_(b).gym", std::nullopt},
      {"caf\xc3\xa9.gym", std::nullopt},
      {"a*b", message::kBadFileName},
      {"a?b", message::kBadFileName},
      {"a\"b", message::kBadFileName},
      {"a+b", message::kBadFileName},
      {"a,b", message::kBadFileName},
      {"ab:c", message::kBadFileName},
      {"a:b", message::kDeviceUnavailable},
      {"a;b", message::kBadFileName},
      {"a<b", message::kBadFileName},
      {"a=b", message::kBadFileName},
      {"a>b", message::kBadFileName},
      {"a[b", message::kBadFileName},
      {"a]b", message::kBadFileName},
      {"a|b", message::kBadFileName},
      {"a\tb", message::kBadFileName},
      {"C:song.gym", message::kDeviceUnavailable},
      {"c:", message::kDeviceUnavailable},
      {"C:a:b", message::kBadFileName},
      {"1:a", message::kBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_error(c.name), c.error) << "name [" << c.name << "]";
  }
}

}  // namespace
}  // namespace convrt::driver
