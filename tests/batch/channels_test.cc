// convrt-batch --channels as its users meet it: the real program on real
// files, its streams checked against the reference conversion of the log
// with its writes moved by the tests' own rule.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/channel_logs.h"
#include "support/fixtures.h"
#include "support/moved_writes.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::hex;
using testing::read_file;
using testing::write_file;
using Bytes = std::vector<uint8_t>;
using List = std::array<int, 5>;

// Runs the real program with `folder` as its working folder, so the tests name files relative to
// it and find the outputs there afterwards. `input` is what the program reads on standard input,
// empty unless a test pipes a log.
testing::Run batch(const std::string& folder, const std::vector<std::string>& args,
                   const std::string& input = "") {
  return testing::run_program_at(CONVRT_BATCH_BINARY, folder, input, args);
}

std::string text_of(const List& list) {
  std::string text;
  for (const int c : list) {
    // The text is empty only before the first number, so the comma goes between numbers: {1, 2, 3,
    // 4, 6} gives "1,2,3,4,6".
    if (!text.empty()) {
      text += ',';
    }
    text += std::to_string(c);
  }
  return text;
}

/// The logs the rule is checked on, with their commands as the converter reads them.
struct Log {
  std::string name;
  Bytes bytes;
  Bytes commands;
};

class ChannelsTest : public ::testing::Test {
 protected:
  /// Writes each log into the folder, as NAME.gym, or NAME.vgz for a VGZ
  /// whose commands the inspector's raw log gives.
  std::vector<Log> logs() {
    // The commands start empty and are filled in below. The two random logs have fixed seeds, so
    // each run of the tests checks the same bytes.
    std::vector<Log> logs = {
        {"melody", testing::channel6_melody_log(), {}},
        {"samples", testing::channel6_samples_log(), {}},
        {"random1", testing::random_log(21, 1500), {}},
        {"random2", testing::random_log(22, 1500), {}},
        {"tune", tools::gzipped(tools::example_tune_vgm()), {}},
    };
    for (Log& log : logs) {
      // The name alone decides the extension. `check` and the default's test repeat this rule when
      // they build arguments, so another VGZ log needs all three changed together.
      const bool vgz = log.name == "tune";
      write_file(dir / (log.name + (vgz ? ".vgz" : ".gym")), log.bytes);
      if (!vgz) {
        // A GYM file is already the command stream, so its bytes serve unchanged as the
        // reference's input.
        log.commands = log.bytes;
        continue;
      }
      const testing::Run raw =
          testing::run_program_at(CONVRT_DUMP_BINARY, dir.path(), "", {"--raw-log", "tune.vgz", "tune.raw"});
      // An EXPECT, because GoogleTest's ASSERT macros return without a value and this method
      // returns the logs.
      EXPECT_EQ(raw.status, 0) << raw.err;
      log.commands = read_file(dir / "tune.raw");
    }
    return logs;
  }

  /// Converts every log with `--channels LIST` into the folder "out" and
  /// checks each stream against the reference.
  void check(const std::vector<Log>& logs, const List& list) {
    // Each call converts into the same "out" folder, so a later list replaces the outputs of the
    // one before.
    std::vector<std::string> args = {"-q", "-d", "out", "--channels", text_of(list)};
    for (const Log& log : logs) {
      args.push_back(log.name + (log.name == "tune" ? ".vgz" : ".gym"));
    }
    const testing::Run run = batch(dir.path(), args);
    // Ends this list's check before any output is read: after a failed run, "out" may still hold
    // an earlier list's streams. The caller's loop goes on to its next list.
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Log& log : logs) {
      // The expected bytes come from moving the writes first and converting after, with the
      // reference converter rather than the program under test.
      EXPECT_EQ(read_file(dir / ("out/" + log.name + ".bin")),
                testing::reference_convert(testing::moved_writes(log.commands, list)))
          << log.name << " with --channels " << text_of(list);
    }
  }

  testing::TempFolder dir;
};

TEST_F(ChannelsTest, EveryOrderOfAFewListsFollowsTheRule) {
  const std::vector<Log> all = logs();
  // Both lists hold channel 6; the first leaves out channel 5, the second channel 1. Five channels
  // have 120 orders, so the two lists cover 240 choices.
  for (const List& channels : {List{1, 2, 3, 4, 6}, List{2, 3, 4, 5, 6}}) {
    for (const List& list : testing::every_order(channels)) {
      check(all, list);
    }
  }
  // The first two leave channel 6 out, in the plain order and reversed. The last puts 6 in second
  // place and leaves out 4.
  for (const List& list : {List{1, 2, 3, 4, 5}, List{5, 4, 3, 2, 1}, List{1, 6, 3, 5, 2}}) {
    check(all, list);
  }
}

TEST_F(ChannelsTest, TheDefaultWritesTodaysBytes) {
  const std::vector<Log> all = logs();
  std::vector<std::string> files;
  for (const Log& log : all) {
    files.push_back(log.name + (log.name == "tune" ? ".vgz" : ".gym"));
  }
  std::vector<std::string> plain_args = {"-v", "-d", "plain"};
  plain_args.insert(plain_args.end(), files.begin(), files.end());
  // The same run as the plain one but for the list and the folder, so a difference in the streams
  // or the report comes from naming the default.
  std::vector<std::string> chosen_args = {"-v", "-d", "chosen", "--channels", "1,2,3,4,5"};
  chosen_args.insert(chosen_args.end(), files.begin(), files.end());
  const testing::Run plain = batch(dir.path(), plain_args);
  const testing::Run chosen = batch(dir.path(), chosen_args);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_EQ(chosen.err, plain.err);  // no warning: channel 6 is not chosen
  // The count belongs to the logs written above: changing their channel-6 writes changes this
  // number.
  EXPECT_NE(plain.err.find("left out: 53 channel-6 writes"), std::string::npos) << plain.err;
  for (const Log& log : all) {
    // The commands are not moved here, so 1,2,3,4,5 must leave each channel where it was. The next
    // check then ties the plain run to the same bytes.
    EXPECT_EQ(read_file(dir / ("chosen/" + log.name + ".bin")), testing::reference_convert(log.commands))
        << log.name;
    EXPECT_EQ(read_file(dir / ("chosen/" + log.name + ".bin")),
              read_file(dir / ("plain/" + log.name + ".bin")));
  }
}

// The list 1,2,3,4,6 puts channel 6 in the stream's fifth place. Register 28 takes the channel in
// its low three bits, so F6 keys channel 6 on and must come out as F5, while 05 is a key-off of
// the channel left out and must come out as 07, which selects none. In the log, 01 and 02 start
// writes to port 0 and port 1, and 00 ends a frame.
TEST_F(ChannelsTest, KeyWritesOfAChannelLeftOutStrikeNothingThroughPort1) {
  // Channel 6 keyed on; then a key-off of channel 5, which is left out; then
  // a key write through port 1, which repeats port 0's last one.
  const Bytes log = hex("01 28 F6 00 00  01 28 05 02 28 00 00 00  02 28 00 00");
  write_file(dir / "keys.gym", log);
  const testing::Run run = batch(dir.path(), {"--channels", "1,2,3,4,6", "keys.gym"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Bytes out = read_file(dir / "keys.bin");
  // Channel 5's key-off selects no channel, and so does every repeat of it.
  EXPECT_EQ(out, testing::reference_convert(hex("01 28 F5 00 00  01 28 07 02 28 00 00 00  02 28 00 00")));
  // Dropped, the port-1 writes would strike channel 6 again; kept in place,
  // channel 5's key-off would reach the stream's channel 5.
  EXPECT_NE(out, testing::reference_convert(hex("01 28 F5 00 00  02 28 00 00 00  02 28 00 00")));
  EXPECT_NE(out, testing::reference_convert(hex("01 28 F5 00 00  01 28 05 02 28 00 00 00  02 28 00 00")));
}

TEST_F(ChannelsTest, TheDacWarningNamesTheFramesOfSamples) {
  write_file(dir / "samples.gym", testing::channel6_samples_log());
  write_file(dir / "melody.gym", testing::channel6_melody_log());
  // Channel 6 comes first in the list, so the warning names the stream's channel 1. Frames 3 to 13
  // are 11 and 20 to 21 are 2, which makes the 13. Comparing all of standard error also shows that
  // melody.gym gets no warning.
  const testing::Run chosen = batch(dir.path(), {"--channels", "6,1,2,3,4", "samples.gym", "melody.gym"});
  EXPECT_EQ(chosen.status, 0);
  EXPECT_EQ(chosen.err,
            "convrt-batch: samples.gym: warning: channel 6 played DAC samples, not FM, in frames 3-13, 20-21 "
            "(13 frames); the stream's channel 1 holds its FM registers there, which were not heard\n"
            "convrt-batch: 2 converted, 0 passed over, 0 failed\n");
  const testing::Run quiet = batch(dir.path(), {"-q", "--channels", "1,2,3,4,6", "samples.gym"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const testing::Run verbose = batch(dir.path(), {"-v", "--channels", "1,2,3,4,6", "samples.gym"});
  // Position 0 means the warning comes before the verbose report. With channel 6 last in the list,
  // it now names the stream's channel 5.
  EXPECT_EQ(verbose.err.find("convrt-batch: samples.gym: warning: channel 6 played DAC samples, not FM, in "
                             "frames 3-13, 20-21 (13 frames); the stream's channel 5 holds"),
            0U)
      << verbose.err;
  EXPECT_NE(verbose.err.find("left out: 0 channel-5 writes, 121 DAC samples, 4 DAC switch writes"),
            std::string::npos)
      << verbose.err;
  // The same samples without channel 6 in the list give no warning, and a single file gives no
  // summary line either.
  const testing::Run not_chosen = batch(dir.path(), {"--channels", "5,4,3,2,1", "samples.gym"});
  EXPECT_EQ(not_chosen.err, "");
}

TEST_F(ChannelsTest, FromAPipeToStandardOutput) {
  const Bytes log = testing::channel6_melody_log();
  const testing::Run run =
      batch(dir.path(), {"--channels", "6,5,4,3,2", "-o", "-", "-"}, {log.begin(), log.end()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Bytes(run.out.begin(), run.out.end()),
            testing::reference_convert(testing::moved_writes(log, {6, 5, 4, 3, 2})));
}

TEST_F(ChannelsTest, ABadListIsAUsageError) {
  write_file(dir / "a.gym", hex("01 28 F0 00"));
  // The start that every message about a bad list shares; `why` holds the rest, which depends on
  // the list.
  const char* const kRule =
      "convrt-batch: --channels takes five different channels from 1 to 6, as 1,2,3,4,6: ";
  const struct {
    std::vector<std::string> args;
    std::string why;
  } cases[] = {
      {{"--channels", "1,2,3,4"}, "1,2,3,4 names 4 channels, not 5"},
      {{"--channels", "1,2,3,4,5,6"}, "1,2,3,4,5,6 names 6 channels, not 5"},
      {{"--channels", "1,2,3,2,5"}, "channel 2 is named twice"},
      {{"--channels", "0,1,2,3,4"}, "there is no channel 0, only 1 to 6"},
      {{"--channels", "1,2,3,4,7"}, "there is no channel 7, only 1 to 6"},
      {{"--channels", "1,2,x,4,5"}, "\"x\" is not a channel number"},
      {{"--channels", "1-5"}, "\"1-5\" is not a channel number"},
      {{"--channels", ""}, "\"\" leaves a channel out between commas"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("a.gym");
    const testing::Run run = batch(dir.path(), args);
    EXPECT_EQ(run.status, 2) << c.why;
    EXPECT_EQ(run.err, kRule + c.why + "\nTry 'convrt-batch --help' for more.\n");
    // The list is refused before the log named after it is converted, so no output appears.
    EXPECT_FALSE(testing::exists(dir / "a.bin")) << c.why;
  }
  // With nothing after it, the option has no list to judge, so the message is the general one for
  // a missing value, without the rule.
  const testing::Run missing = batch(dir.path(), {"a.gym", "--channels"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "convrt-batch: --channels needs a value\nTry 'convrt-batch --help' for more.\n");
}

}  // namespace
}  // namespace convrt
