// convrt-dump --channels as its users meet it: the summary of a log counting
// each of its six FM channels, and the picture of the channels chosen.
#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/channel_logs.h"
#include "support/fixtures.h"
#include "support/moved_writes.h"
#include "support/png_image.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"

namespace convrt {
namespace {

using testing::read_file;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

// Runs the real program with `folder` as its place, so the bare file names in `args` are the files
// the tests write there. Standard input is the empty string, and the caller reads the exit status,
// output and errors from the Run.
testing::Run dump(const std::string& folder, const std::vector<std::string>& args) {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", args);
}

std::string text_of(const std::string& path) {
  const Bytes bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

/// The cells of the summary's row titled `title`, after the line `after`.
std::vector<std::string> row(const std::string& summary, const std::string& title,
                             const std::string& after = "") {
  // An empty `after` is found at offset 0, so the search covers the whole summary. An `after` that
  // isn't there leaves an empty text, and so no row, instead of a row from the wrong table.
  const size_t from = summary.find(after);
  std::istringstream lines(summary.substr(from == std::string::npos ? summary.size() : from));
  std::string line;
  while (std::getline(lines, line)) {
    // A row has its title at column 0 and its cells from column 9 on. In "notes            1
    // 0" the title ends at 5 and the first cell stands at 17, so it matches; a sentence starting
    // "notes of" has text at column 6 and doesn't. The size check comes first, which keeps
    // line[title.size()] in range for titles of up to nine characters, such as "in stream".
    if (line.compare(0, title.size(), title) == 0 && line.size() > 9 && line[title.size()] == ' ' &&
        line.find_first_not_of(' ', title.size()) >= 9) {
      // Cells are split at blanks, so the index of a cell is its channel less one only because an
      // unused cell holds "-" and not nothing.
      std::istringstream cells(line.substr(9));
      std::vector<std::string> found;
      for (std::string cell; cells >> cell;) {
        found.push_back(cell);
      }
      return found;
    }
  }
  // No such row gives an empty vector, which a comparison or a size check then reports.
  return {};
}

// Rows titled "notes", "lowest" and "highest" stand in the stream's table as well as in the log's.
// Passing this heading to row() picks the log's table, with its six cells.
constexpr const char* kCounts = "The log's FM channels";

// GoogleTest builds a new fixture for each test, so no test sees the files another one wrote.
class ChannelsProgram : public ::testing::Test {
 protected:
  testing::TempFolder dir;
};

// Checks one count against another got by a different path. The summary of a log gives six cells
// in one run; each is compared with channel 1 of a stream made by the reference conversion after
// that channel was moved there.
TEST_F(ChannelsProgram, TheSummaryCountsEachChannelAsTheStreamHoldsItWhenChosen) {
  const std::vector<std::pair<std::string, Bytes>> logs = {
      {"melody", testing::channel6_melody_log()},
      {"samples", testing::channel6_samples_log()},
      {"random", testing::random_log(31, 2000)},
  };
  for (const auto& [name, log] : logs) {
    write_file(dir / (name + ".gym"), log);
    const testing::Run summary = dump(dir.path(), {"--summary", name + ".gym"});
    ASSERT_EQ(summary.status, 0) << summary.err;
    const std::vector<std::string> notes = row(summary.out, "notes", kCounts);
    const std::vector<std::string> lowest = row(summary.out, "lowest", kCounts);
    const std::vector<std::string> highest = row(summary.out, "highest", kCounts);
    // These stop the test before cells 0 to 5 are indexed below, where a short row would be read
    // past its end.
    ASSERT_EQ(notes.size(), 6U) << summary.out;
    ASSERT_EQ(lowest.size(), 6U) << summary.out;
    ASSERT_EQ(highest.size(), 6U) << summary.out;
    for (int c = 1; c <= 6; ++c) {
      // The reference's stream of the log with channel c moved into the
      // stream's channel 1, summed up as a stream.
      std::array<int, 5> list = {c, 0, 0, 0, 0};
      // Fills places 1 to 4 with the lowest channels other than c, in order. For c = 3 the list
      // becomes {3, 1, 2, 4, 5}, and for c = 6 it is {6, 1, 2, 3, 4}. Channel 6 is thus in the
      // list only when it is the one measured, and no channel appears twice.
      for (int other = 1, place = 1; place < 5; ++other) {
        if (other != c) {
          list[place++] = other;
        }
      }
      // The same file is written anew for every channel, so the run below has to follow its own
      // write.
      write_file(dir / "moved.bin", testing::reference_convert(testing::moved_writes(log, list)));
      const testing::Run moved = dump(dir.path(), {"--summary", "moved.bin"});
      ASSERT_EQ(moved.status, 0) << moved.err;
      // Only cell 0, the stream's channel 1, is compared, since that is where the moved channel
      // went; the log's cells count from 0, hence c - 1.
      EXPECT_EQ(notes[c - 1], row(moved.out, "notes")[0]) << name << ", channel " << c;
      EXPECT_EQ(lowest[c - 1], row(moved.out, "lowest")[0]) << name << ", channel " << c;
      EXPECT_EQ(highest[c - 1], row(moved.out, "highest")[0]) << name << ", channel " << c;
    }
  }
}

TEST_F(ChannelsProgram, FmNotesTheDacAndTheSuggestion) {
  write_file(dir / "melody.gym", testing::channel6_melody_log());
  write_file(dir / "samples.gym", testing::channel6_samples_log());
  const testing::Run melody = dump(dir.path(), {"--summary", "melody.gym"});
  ASSERT_EQ(melody.status, 0) << melody.err;
  // A plain summary of a log warns of nothing, even though channel 6 with its 8 notes is left out;
  // the suggestion goes to the output instead.
  EXPECT_EQ(melody.err, "");
  EXPECT_EQ(row(melody.out, "notes", kCounts), (std::vector<std::string>{"1", "1", "1", "0", "1", "8"}));
  EXPECT_EQ(row(melody.out, "FM notes", kCounts), (std::vector<std::string>{"1", "1", "1", "0", "1", "8"}));
  EXPECT_EQ(row(melody.out, "lowest", kCounts)[5], "C4");
  EXPECT_EQ(row(melody.out, "highest", kCounts)[5], "C5");
  // Only channel 6 can give way to the DAC, so the other five cells hold "-", not 0. The 0 for
  // channel 6 says that the DAC was off throughout, which is why its notes and FM notes agree at
  // 8.
  EXPECT_EQ(row(melody.out, "DAC on", kCounts), (std::vector<std::string>{"-", "-", "-", "-", "-", "0"}));
  // With no --channels, channels 1 to 5 keep their own places and channel 6 has none.
  EXPECT_EQ(row(melody.out, "in stream", kCounts),
            (std::vector<std::string>{"ch1", "ch2", "ch3", "ch4", "ch5", "-"}));
  // Channel 4 has the fewest FM notes, so 6 takes its place and the others stay put: 1,2,3,4,5
  // becomes 1,2,3,6,5.
  const std::string suggestion =
      "Suggestion: channel 6 plays more FM notes (8) than channel 4 (0); --channels 1,2,3,6,5 puts it in "
      "channel 4's place.\n";
  // Without this check a shorter output would make the subtraction below wrap, and substr would
  // throw. The comparison also holds the suggestion to the very end of the output.
  ASSERT_GT(melody.out.size(), suggestion.size());
  EXPECT_EQ(melody.out.substr(melody.out.size() - suggestion.size()), suggestion) << melody.out;

  // Samples: three of channel 6's six key-ons come while the DAC is on.
  const testing::Run samples = dump(dir.path(), {"--summary", "samples.gym"});
  ASSERT_EQ(samples.status, 0) << samples.err;
  EXPECT_EQ(row(samples.out, "notes", kCounts), (std::vector<std::string>{"1", "2", "0", "0", "0", "6"}));
  // Channel 6 has 6 notes less the 3 under the DAC. The suggestion below weighs that 3, not the 6,
  // and of channels 3, 4 and 5, all at 0, it names the last.
  EXPECT_EQ(row(samples.out, "FM notes", kCounts), (std::vector<std::string>{"1", "2", "0", "0", "0", "3"}));
  EXPECT_EQ(row(samples.out, "DAC on", kCounts), (std::vector<std::string>{"-", "-", "-", "-", "-", "13"}));
  EXPECT_NE(samples.out.find("\nSuggestion: channel 6 plays more FM notes (3) than channel 5 (0); --channels "
                             "1,2,3,4,6 puts it in channel 5's place.\n"),
            std::string::npos)
      << samples.out;

  // Chosen, channel 6 has its place, its samples are warned of, and nothing is suggested.
  const testing::Run chosen = dump(dir.path(), {"--summary", "--channels", "1,2,3,4,6", "samples.gym"});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  // Frames 3-13 are 11 and frames 20-21 are 2, which makes the 13 that the "DAC on" row counts as
  // well. The warning goes to the error output and leaves the exit status at 0.
  EXPECT_EQ(chosen.err,
            "convrt-dump: samples.gym: warning: channel 6 played DAC samples, not FM, in frames 3-13, 20-21 "
            "(13 frames); the stream's channel 5 holds its FM registers there, which were not heard\n");
  EXPECT_EQ(chosen.out.find("file     samples.gym: a GYM log, converted as convrt-batch --channels 1,2,3,4,6 "
                            "would\n"),
            0U)
      << chosen.out;
  // Channel 5 is the one left out now, and channel 6 appears under the stream's number for its
  // place, ch5.
  EXPECT_EQ(row(chosen.out, "in stream", kCounts),
            (std::vector<std::string>{"ch1", "ch2", "ch3", "ch4", "-", "ch5"}));
  EXPECT_EQ(chosen.out.find("Suggestion"), std::string::npos);
  // The stream's own rows are those of the stream of the moved writes.
  write_file(dir / "moved.bin", testing::reference_convert(
                                    testing::moved_writes(testing::channel6_samples_log(), {1, 2, 3, 4, 6})));
  const testing::Run moved = dump(dir.path(), {"--summary", "moved.bin"});
  // The lines before "bytes" name the file and its kind, so they differ between the two runs. The
  // summary of the log also goes on after the stream's part, so only as many characters as the
  // stream's summary has are compared.
  const size_t from = moved.out.find("bytes");
  EXPECT_EQ(chosen.out.substr(chosen.out.find("bytes"), moved.out.size() - from), moved.out.substr(from));
  // Left out, channel 6 plays no note of the stream's, and the other lists suggest nothing once it is in.
  const testing::Run no_suggestion = dump(dir.path(), {"--summary", "--channels", "6,1,2,3,4", "melody.gym"});
  EXPECT_EQ(no_suggestion.out.find("Suggestion"), std::string::npos);
  // The list is in reverse order here, to show that the new channel takes the place of the old one
  // and the list isn't sorted: 5,4,3,2,1 becomes 5,6,3,2,1.
  const testing::Run other = dump(dir.path(), {"--summary", "--channels", "5,4,3,2,1", "melody.gym"});
  EXPECT_NE(other.out.find("\nSuggestion: channel 6 plays more FM notes (8) than channel 4 (0); --channels "
                           "5,6,3,2,1 puts it in channel 4's place.\n"),
            std::string::npos)
      << other.out;
}

TEST_F(ChannelsProgram, ThePictureNamesTheChannelsChosen) {
  write_file(dir / "melody.gym", testing::channel6_melody_log());
  const testing::Run plain = dump(dir.path(), {"--svg", "plain.svg", "melody.gym"});
  const testing::Run chosen =
      dump(dir.path(), {"--svg", "chosen.svg", "--channels", "6,1,2,3,4", "melody.gym"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const std::string before = text_of(dir / "plain.svg");
  const std::string after = text_of(dir / "chosen.svg");
  EXPECT_EQ(testing::xml_fault(before), std::nullopt);
  EXPECT_EQ(testing::xml_fault(after), std::nullopt);
  // The channels' names in the legend, the only texts of a "ch" and a digit
  // alone in the default colour.
  const auto legend = [](const std::string& svg) {
    // The pattern allows no attribute after the font size and no text after the digit, so labels
    // such as "ch6 FM" don't count. Being static, it is compiled once for both calls.
    static const std::regex name("<text x=\"[0-9.]+\" y=\"[0-9.]+\" font-size=\"[0-9.]+\">ch([0-9])</text>");
    std::string names;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), name); it != std::sregex_iterator(); ++it) {
      names += (*it)[1].str();
    }
    return names;
  };
  // Matches come in the order of the picture's text, so these strings check the order of the
  // legend as well as its names. It follows the list given, not the channel numbers.
  EXPECT_EQ(legend(before), "12345");
  EXPECT_EQ(legend(after), "61234");
  // The "FM" label names the channel that the list leaves out: 6 by default, and 5 for 6,1,2,3,4.
  EXPECT_NE(before.find(">ch6 FM</text>"), std::string::npos);
  EXPECT_NE(after.find(">ch5 FM</text>"), std::string::npos);
  EXPECT_EQ(after.find(">ch6 FM</text>"), std::string::npos);
  // Channel 6's melody reaches C5; the plain stream's notes stop below it.
  EXPECT_NE(after.find(">C5</text>"), std::string::npos);
}

TEST_F(ChannelsProgram, Refusals) {
  // A key-on for channel 1 and the end of a frame, the least that makes a log. The stream made
  // from it serves the last case, which is refused for its kind of file and not for its list.
  write_file(dir / "a.gym", testing::hex("01 28 F0 00"));
  write_file(dir / "a.bin", testing::reference_convert(testing::hex("01 28 F0 00")));
  // The cases go from faults in the list itself (count, repeat, range, not a number, no list at
  // all) to a list in the wrong mode, given twice, or given for a stream.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--summary", "--channels", "1,2,3,4", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: 1,2,3,4 names 4 channels, not 5"},
      {{"--summary", "--channels", "1,2,3,4,5,6", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: 1,2,3,4,5,6 names 6 channels, "
       "not 5"},
      {{"--svg", "a.svg", "--channels", "6,6,1,2,3", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: channel 6 is named twice"},
      {{"--svg", "a.svg", "--channels", "0,1,2,3,4", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: there is no channel 0, only 1 to "
       "6"},
      {{"--summary", "--channels", "7,1,2,3,4", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: there is no channel 7, only 1 to "
       "6"},
      {{"--summary", "--channels", "one", "a.gym"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: \"one\" is not a channel number"},
      {{"--summary", "a.gym", "--channels"},
       "--channels takes five different channels from 1 to 6, as 1,2,3,4,6: \"\" leaves a channel out "
       "between "
       "commas"},
      {{"--log", "--channels", "1,2,3,4,6", "a.gym"}, "--channels goes with --svg or --summary of a log"},
      {{"--raw-log", "--channels", "1,2,3,4,6", "a.gym", "b.gym"},
       "--channels goes with --svg or --summary of a log"},
      {{"--summary", "--channels", "1,2,3,4,6", "--channels", "1,2,3,4,6", "a.gym"},
       "--channels given twice"},
      {{"--summary", "--channels", "1,2,3,4,6", "a.bin"},
       "a.bin is an event stream, and --channels chooses a log's channels (--as-log reads it as a log)"},
  };
  for (const auto& c : cases) {
    const testing::Run run = dump(dir.path(), c.args);
    EXPECT_EQ(run.status, 2) << c.error;
    // Only the first line of the errors is compared, so whatever follows it may change without
    // breaking the test.
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), "convrt-dump: " + c.error);
    EXPECT_EQ(run.out, "");
    // These are the output names used in the cases above. A refusal has to come before any output
    // file is made, and a file left by one case would fail the later ones too.
    EXPECT_FALSE(testing::exists(dir / "a.svg"));
    EXPECT_FALSE(testing::exists(dir / "b.gym"));
  }
}

}  // namespace
}  // namespace convrt
