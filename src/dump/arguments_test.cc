#include "dump/arguments.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace convrt::dump {
namespace {

TEST(Arguments, TimesInMinutesAndSecondsOrSeconds) {
  const std::pair<const char*, std::optional<uint64_t>> cases[] = {
      {"0", 0},
      {"65", 3900},
      {"65.5", 3930},
      {"1:05.5", 3930},
      {"1:05", 3900},
      {"0.01", 1},
      {"0.008", 0},
      {"0.025", 2},
      {"75:00", 270000},
      {"0:59.999999999", 3600},
      {"1:5", std::nullopt},
      {"1:60", std::nullopt},
      {"1:005", std::nullopt},
      {"5.", std::nullopt},
      {".5", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1e3", std::nullopt},
      {"1:2:03", std::nullopt},
      {"1::03", std::nullopt},
      {"1000000000000", std::nullopt},
      {" 5", std::nullopt},
  };
  for (const auto& [text, frames] : cases) {
    EXPECT_EQ(parse_time(text), frames) << text;
  }
}

TEST(Arguments, PictureOptionsEachChecked) {
  const DumpArguments line = parse_arguments({"--width", "200", "--height", "10000", "--from", "1", "--to",
                                              "2", "--as-log", "--svg", "a.svg", "b.vgz"});
  EXPECT_EQ(line.width, 200);
  EXPECT_EQ(line.height, 10000);
  EXPECT_EQ(line.from, 60U);
  EXPECT_EQ(line.to, 120U);
  EXPECT_EQ(line.read_as, ReadAs::kLog);
  EXPECT_EQ(line.operands, (std::vector<std::string>{"a.svg", "b.vgz"}));
  EXPECT_EQ(line.options, (std::vector<std::string>{"--width", "--height", "--from", "--to", "--as-log"}));
  // After --, every word is a name.
  const DumpArguments names = parse_arguments({"--svg", "--", "--width", "--from"});
  EXPECT_EQ(names.operands, (std::vector<std::string>{"--width", "--from"}));
  EXPECT_TRUE(names.options.empty());
}

TEST(Arguments, AUsageErrorIsThrownWithItsWords) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--svg", "--log"}, "one of --svg and --log at a time"},
      {{"--as-log", "--as-stream"}, "one of --as-log and --as-stream at a time"},
      {{"--width", "300", "--width", "400"}, "--width given twice"},
      {{"--loops", "256"}, "--loops takes a number from 0 to 255"},
      {{"--height"}, "--height takes a number of pixels from 200 to 10000"},
      {{"--from", "0:02", "--to", "2"},
       "--from 0:02.00 is not before --to 0:02.00: the window holds no frame"},
      {{"-x"}, "unknown option -x"},
  };
  for (const auto& [args, words] : cases) {
    try {
      parse_arguments(args);
      ADD_FAILURE() << "taken: " << words;
    } catch (const base::UsageError& error) {
      EXPECT_STREQ(error.what(), words);
    }
  }
}

}  // namespace
}  // namespace convrt::dump
