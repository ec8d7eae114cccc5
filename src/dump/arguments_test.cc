/*
 * Feeds tables of times and command lines to parse_time and parse_arguments, and compares the
 * values read or the exact words of the refusal. A helper turns either outcome of a line into one
 * string, so that accepted and refused lines share a table; the last test requires the exception
 * itself. Messages are compared whole, so a change to an option's modes or limits, or a new option
 * that shares a prefix, can change what is expected here.
 */
#include "dump/arguments.h"

#include <gtest/gtest.h>

#include "base/error.h"

namespace convrt::dump {
namespace {

// A frame is 1/60 s, so 65.5 gives 65.5 * 60 = 3930. Rounding shows at the edges: 0.01 s is 0.6 of
// a frame and gives 1, 0.008 s is 0.48 and gives 0, and 0.025 s is 1.5 and goes up to 2. Minutes
// may pass 59, but seconds after a colon need two digits and stay below 60.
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
    // nullopt and frame 0 compare unequal, so a refused text cannot pass for "0".
    EXPECT_EQ(parse_time(text), frames) << text;
  }
}

// Two operands under --svg are read OUT first, so a.svg is the output. The times 1 and 2 are
// seconds, kept as 60 and 120 frames, and 10000 is the greatest height taken.
TEST(Arguments, PictureOptionsEachChecked) {
  const DumpArguments line = parse_arguments({"--width", "200", "--height", "10000", "--from", "1", "--to",
                                              "2", "--as-log", "--svg", "a.svg", "b.vgz"});
  EXPECT_EQ(line.width, 200);
  EXPECT_EQ(line.height, 10000);
  EXPECT_EQ(line.from, 60U);
  EXPECT_EQ(line.to, 120U);
  EXPECT_EQ(line.read_as, ReadAs::kLog);
  EXPECT_EQ(line.in, "b.vgz");
  EXPECT_EQ(line.out, "a.svg");
  // After --, every word is a name.
  const DumpArguments names = parse_arguments({"--svg", "--", "--width", "--from"});
  EXPECT_EQ(names.in, "--from");
  EXPECT_EQ(names.out, "--width");
  // The empty width shows that the word after -- was not read as an option too.
  EXPECT_FALSE(names.width);
}

/// The mode, FILE and OUT a line reads as, or the refusal's words.
std::string reading(const std::vector<std::string>& args) {
  try {
    const DumpArguments line = parse_arguments(args);
    // An empty name, FILE or OUT still leaves its spaces, so a plain listing of song.bin begins
    // with a space and ends with one after the arrow.
    return std::string(mode_name(line.mode).name) + " " + line.in + " -> " + line.out;
  } catch (const base::UsageError& error) {
    // Only a usage error becomes text; another exception leaves the helper and fails the test.
    return error.what();
  }
}

TEST(Arguments, OneShapeForTheModesThatWrite) {
  // Without -o, the extension is replaced or added in the last part of the path: a.b/song gives
  // a.b/song.svg. A derived name equal to FILE is refused, but the same name given with -o is
  // taken. With two operands --svg, --replay and --wav read OUT first, --raw-log reads FILE first.
  // A long option may be cut to an unambiguous prefix: --raw works, --r could also be --replay. An
  // option in the wrong mode is named in full, with no "not with" when no mode was asked for.
  // --channels goes with --wav only beside --kept.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--svg", "song.vgm"}, "svg song.vgm -> song.svg"},
      {{"--svg", "logs/song.vgm"}, "svg logs/song.vgm -> logs/song.svg"},
      {{"--svg", "a.b/song"}, "svg a.b/song -> a.b/song.svg"},
      {{"--svg", "song.vgm", "-o", "p.svg"}, "svg song.vgm -> p.svg"},
      {{"-o", "p.svg", "--svg", "song.vgm"}, "svg song.vgm -> p.svg"},
      {{"--svg", "-op.svg", "song.vgm"}, "svg song.vgm -> p.svg"},
      {{"--svg", "song.vgm", "--output=-"}, "svg song.vgm -> -"},
      {{"--svg", "--out", "p.svg", "-"}, "svg - -> p.svg"},
      {{"--svg", "p.svg", "song.vgm"}, "svg song.vgm -> p.svg"},
      {{"--raw-log", "song.vgz"}, "raw-log song.vgz -> song.gym"},
      {{"--raw-log", "song.vgz", "out.gym"}, "raw-log song.vgz -> out.gym"},
      {{"--raw", "song.gym", "-o", "plain.gym"}, "raw-log song.gym -> plain.gym"},
      {{"--raw-log", "song.gym", "-o", "song.gym"}, "raw-log song.gym -> song.gym"},
      {{"--sum", "song.vgm"}, "summary song.vgm -> "},
      {{"-h"}, "help  -> "},
      {{"song.bin"}, " song.bin -> "},
      {{"--svg", "-"}, "--svg of standard input needs -o OUT"},
      {{"--raw-log", "song.gym"}, "--raw-log would write song.gym over itself: name the output with -o OUT"},
      {{"--svg", "song.svg"}, "--svg would write song.svg over itself: name the output with -o OUT"},
      {{"--svg"}, "no file named"},
      {{"--svg", "a", "b", "-o", "c"}, "one file at a time"},
      {{"--svg", "a", "b", "c"}, "one file at a time"},
      {{"--summary", "a", "b"}, "one file at a time"},
      {{"--svg", "a", "-o", ""}, "-o needs a name"},
      {{"-o", "x", "--summary", "a"}, "-o goes with --raw-log, --svg, --replay or --wav, not with --summary"},
      {{"-f", "--svg", "a"}, "-f goes with --raw-log, --replay or --wav, not with --svg"},
      {{"--force", "a"}, "--force goes with --raw-log, --replay or --wav"},
      {{"--wid=300", "--summary", "a"}, "--width goes with --svg, not with --summary"},
      {{"--loops=1", "--check", "a"},
       "--loops goes with --raw-log, --svg, --summary, --replay or --wav, not with --check"},
      {{"--max-output=9", "-h"},
       "--max-output goes with --raw-log, --svg, --summary, --replay, --wav or --log, not with -h"},
      {{"--max-frames", "9", "a"},
       "--max-frames goes with --raw-log, --svg, --summary, --replay, --wav or --log"},
      {{"--max-frames=x", "--log", "a"}, "--max-frames takes a number of frames (0 for no bound)"},
      {{"--as-stream", "--log", "a"},
       "--as-stream goes with --svg, --summary, --replay or --wav, not with --log"},
      {{"--svg", "--log", "a"}, "one of --svg and --log at a time"},
      {{"--hel", "--version"}, "one of --help and --version at a time"},
      {{"--he", "a"}, "ambiguous option --he: --help or --height"},
      {{"--help", "a"}, "--help takes no file"},
      {{"--s", "a"}, "ambiguous option --s: --svg or --summary"},
      {{"--l", "a"}, "ambiguous option --l: --log or --loops"},
      {{"--as", "a"}, "ambiguous option --as: --as-log or --as-stream"},
      {{"-x", "a"}, "unknown option -x"},
      {{"-o", "a", "-o", "b", "--svg", "c"}, "-o given twice"},
      {{"--svg", "c", "--to=1", "--to", "2"}, "--to given twice"},
      {{"--replay", "song.vgz"}, "replay song.vgz -> song.vgm"},
      {{"--replay", "song.bin", "-o", "r.vgm"}, "replay song.bin -> r.vgm"},
      {{"-o", "r.vgm", "--rep", "song.bin"}, "replay song.bin -> r.vgm"},
      {{"--replay", "r.vgm", "song.bin"}, "replay song.bin -> r.vgm"},
      {{"--wav", "song.vgz"}, "wav song.vgz -> song.wav"},
      {{"--wav", "song.vgz", "--output=-"}, "wav song.vgz -> -"},
      {{"--wav", "s.wav", "song.vgz"}, "wav song.vgz -> s.wav"},
      {{"--wav", "--kept", "--channels=1,2,3,4,6", "song.vgz"}, "wav song.vgz -> song.wav"},
      {{"--replay", "--channels=1,2,3,4,6", "song.vgz"}, "replay song.vgz -> song.vgm"},
      {{"--wav", "--from=1", "--to=2", "-f", "song.vgz"}, "wav song.vgz -> song.wav"},
      {{"--replay", "song.vgm"}, "--replay would write song.vgm over itself: name the output with -o OUT"},
      {{"--wav", "-"}, "--wav of standard input needs -o OUT"},
      {{"--replay"}, "no file named"},
      {{"--wav", "a", "b", "c"}, "one file at a time"},
      {{"--wav", "--channels=1,2,3,4,6", "song.vgz"},
       "--channels goes with --svg, --summary, --replay or --wav --kept, not with --wav"},
      {{"--kept", "--replay", "song.vgz"}, "--kept goes with --wav, not with --replay"},
      {{"--channels=6,1,2,3,4", "--kept", "song.vgz"},
       "--channels goes with --svg, --summary, --replay or --wav --kept"},
      {{"--from=1", "--replay", "song.vgz"}, "--from goes with --svg or --wav, not with --replay"},
      {{"--wav", "--width=300", "song.vgz"}, "--width goes with --svg, not with --wav"},
      {{"--w", "a"}, "ambiguous option --w: --wav or --width"},
      {{"--r", "a"}, "ambiguous option --r: --raw-log or --replay"},
      {{"--replay", "--wav", "a"}, "one of --replay and --wav at a time"},
  };
  for (const auto& [args, expected] : cases) {
    // The arguments are printed because several lines expect the same words, such as "one file at
    // a time".
    EXPECT_EQ(reading(args), expected) << ::testing::PrintToString(args);
  }
}

// None of these lines names a FILE, so each also shows that its refusal comes before "no file
// named". Limits are tried one step outside: 256 loops, a height of 199. In the window case 0:02
// and 2 are both frame 120, and as the window stops before its end, equal times leave it empty.
TEST(Arguments, AUsageErrorIsThrownWithItsWords) {
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--svg", "--log"}, "one of --svg and --log at a time"},
      {{"--as-log", "--as-stream"}, "one of --as-log and --as-stream at a time"},
      {{"--width", "300", "--width", "400"}, "--width given twice"},
      {{"--loops", "256"}, "--loops takes a number from 0 to 255"},
      {{"--height"}, "--height needs a value"},
      {{"--height", "199"}, "--height takes a number of pixels from 200 to 10000"},
      {{"--svg", "--from", "0:02", "--to", "2"},
       "--from 0:02.00 is not before --to 0:02.00: the window holds no frame"},
      {{"-x"}, "unknown option -x"},
  };
  for (const auto& [args, words] : cases) {
    try {
      parse_arguments(args);
      // Reached only when the line was accepted; without it a missing refusal would pass
      // unnoticed.
      ADD_FAILURE() << "taken: " << words;
    } catch (const base::UsageError& error) {
      // Both sides are C strings, so EXPECT_EQ would compare addresses, not words.
      EXPECT_STREQ(error.what(), words);
    }
  }
}

}  // namespace
}  // namespace convrt::dump
