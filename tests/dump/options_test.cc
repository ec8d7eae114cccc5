// The inspector's options as a shell user gives them, through the real
// program: each mode and option in each of its forms does what its plain
// form does, and the modes that write take -o OUT before or after FILE.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "log_writer.h"
#include "support/program_runner.h"
#include "support/reference_conversion.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using Bytes = std::vector<uint8_t>;

using Outcome = testing::FolderRun;

/// Runs convrt-dump on a fresh folder holding a stream (song.bin), a GYM
/// log (tune.gym) and a VGM with a loop (song.vgm).
Outcome dump_on_files(const std::vector<std::string>& args, const std::string& input = "") {
  // The files are made anew for each call, so no run sees another's output. `made` holds what the
  // run created and not these three inputs, which lets the tests compare it with a map of the
  // outputs alone.
  return testing::run_in_folder(CONVRT_DUMP_BINARY,
                                {{"song.bin", testing::reference_convert(tools::example_tune())},
                                 {"tune.gym", tools::example_tune()},
                                 {"song.vgm", tools::looping_vgm()}},
                                args, input);
}

// Built from a range, so zero bytes inside a log or a WAV are kept and whole outputs can be
// compared.
std::string text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(DumpOptions, EveryFormOfEveryModeAndOptionDoesWhatItsPlainFormDoes) {
  // Each group is one request, its plain form first. The others vary the order, `--name=value`, a
  // value joined to `-o`, an abbreviation that fits one option only (`--t` for `--to`), or a bare
  // output name. That bare name comes after FILE with --raw-log but before it with --svg, --replay
  // and --wav. Where no output is named, the plain form relies on the default, so `--svg song.bin`
  // must make the same song.svg as `-o song.svg`.
  const std::vector<std::vector<std::vector<std::string>>> groups = {
      {{"--svg", "song.bin"},
       {"--svg", "song.bin", "-o", "song.svg"},
       {"-o", "song.svg", "--svg", "song.bin"},
       {"--svg", "-osong.svg", "song.bin"},
       {"--svg", "--output=song.svg", "song.bin"},
       {"--sv", "song.bin", "--out", "song.svg"},
       {"--svg", "song.svg", "song.bin"}},
      {{"--svg", "--width", "300", "--height", "200", "--from", "1", "--to", "2", "song.bin"},
       {"--svg", "--width=300", "--height=200", "--from=1", "--to=2", "song.bin"},
       {"song.bin", "--wi=300", "--hei", "200", "--fr=1", "--t", "2", "--svg"}},
      {{"--svg", "--as-log", "tune.gym"}, {"--as-l", "--svg", "tune.gym"}},
      {{"--svg", "--loops", "2", "song.vgm"},
       {"--svg", "--loops=2", "song.vgm"},
       {"--svg", "song.vgm", "--loo=2"}},
      {{"--raw-log", "song.vgm"},
       {"--raw-log", "song.vgm", "-o", "song.gym"},
       {"-osong.gym", "--raw-log", "song.vgm"},
       {"--raw", "song.vgm", "--output=song.gym"},
       {"--raw-log", "song.vgm", "song.gym"}},
      {{"--raw-log", "--loops", "3", "song.vgm"},
       {"--raw-log", "--loops=3", "song.vgm"},
       {"song.vgm", "--loo", "3", "--raw"}},
      {{"--raw-log", "--max-output", "10", "tune.gym", "-o", "x.gym"},
       {"--raw-log", "--max-output=10", "tune.gym", "-ox.gym"},
       {"--max-o=10", "--raw-log", "tune.gym", "--output=x.gym"}},
      {{"--replay", "song.bin", "-o", "r.vgm"},
       {"-or.vgm", "--replay", "song.bin"},
       {"--repl", "song.bin", "--output=r.vgm"},
       {"--replay", "r.vgm", "song.bin"}},
      {{"--replay", "--loops", "1", "--as-log", "song.vgm", "-o", "r.vgm"},
       {"--replay", "--loops=1", "--as-l", "song.vgm", "-or.vgm"}},
      {{"--replay", "--channels", "6,1,2,3,4", "tune.gym"},
       {"--rep", "--chan=6,1,2,3,4", "tune.gym"},
       {"tune.gym", "--channels=6,1,2,3,4", "--replay", "-o", "tune.vgm"},
       {"--replay", "--channels", "6,1,2,3,4", "tune.vgm", "tune.gym"}},
      {{"--wav", "song.bin"},
       {"--wav", "song.bin", "-o", "song.wav"},
       {"-osong.wav", "--wa", "song.bin"},
       {"--wav", "song.wav", "song.bin"}},
      {{"--wav", "--from", "0.1", "--to", "0.2", "tune.gym"},
       {"--wav", "--from=0.1", "--to=0.2", "tune.gym"},
       {"tune.gym", "--fr=0.1", "--wav", "--t", "0.2"}},
      {{"--wav", "--kept", "--channels", "6,1,2,3,4", "tune.gym"},
       {"--wav", "--ke", "--channels=6,1,2,3,4", "tune.gym"},
       {"--kept", "tune.gym", "--wav", "--chan=6,1,2,3,4", "-o", "tune.wav"}},
      {{"--summary", "song.bin"}, {"--sum", "song.bin"}, {"song.bin", "--summary"}},
      {{"--summary", "--channels", "6,1,2,3,4", "tune.gym"},
       {"--summary", "--channels=6,1,2,3,4", "tune.gym"},
       {"tune.gym", "--chan=6,1,2,3,4", "--sum"}},
      {{"--summary", "--as-stream", "song.bin"}, {"--summary", "--as-s", "song.bin"}},
      {{"--check", "song.bin"}, {"--chec", "song.bin"}},
      {{"--check", "tune.gym"}, {"--che", "tune.gym"}},
      {{"--log", "tune.gym"}, {"tune.gym", "--log"}},
      {{"song.bin"}, {"--", "song.bin"}},
      {{"--help"}, {"-h"}, {"--hel"}},
      {{"--version"}, {"--vers"}},
  };
  for (const auto& forms : groups) {
    const Outcome plain = dump_on_files(forms[0]);
    // Forms that were all refused as usage errors could agree without the option ever working, so
    // status 2 is ruled out. Status 1 is allowed: --check of a GYM log and --max-output 10 both
    // end with it.
    EXPECT_NE(plain.run.status, 2) << ::testing::PrintToString(forms[0]) << plain.run.err;
    // The plain form is run again here as well, so a result that varied from run to run would fail
    // too.
    for (const std::vector<std::string>& form : forms) {
      const Outcome other = dump_on_files(form);
      EXPECT_EQ(other.run.status, plain.run.status) << ::testing::PrintToString(form) << other.run.err;
      // This compares names as well as bytes: the right picture under another file name is a
      // failure.
      EXPECT_EQ(other.made, plain.made) << ::testing::PrintToString(form);
      EXPECT_EQ(other.run.out, plain.run.out) << ::testing::PrintToString(form);
      EXPECT_EQ(other.run.err, plain.run.err) << ::testing::PrintToString(form);
    }
  }
  // What the plain forms make, by what else is known of them.
  const Outcome picture = dump_on_files({"--svg", "song.bin"});
  // An assertion that stops the test, because `at` below would throw if song.svg were not there.
  ASSERT_EQ(picture.made.size(), 1U);
  // rfind from position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(text(picture.made.at("song.svg")).rfind("<svg ", 0), 0U);
  // The groups would also agree if every form ignored its option. This and the other unequal pairs
  // below show that the option changes the output.
  EXPECT_NE(dump_on_files({"--svg", "--width=300", "song.bin"}).made.at("song.svg"),
            picture.made.at("song.svg"));
  const Outcome raw = dump_on_files({"--raw-log", "tune.gym", "-o", "plain.gym"});
  // A GYM log is already in the form --raw-log writes, so it comes back byte for byte; comparing
  // the whole map also shows that no second file was made.
  EXPECT_EQ(raw.made, (std::map<std::string, Bytes>{{"plain.gym", tools::example_tune()}}));
  EXPECT_NE(dump_on_files({"--raw-log", "--loops=3", "song.vgm"}).made.at("song.gym"),
            dump_on_files({"--raw-log", "song.vgm"}).made.at("song.gym"));
  const Outcome replay = dump_on_files({"--replay", "song.bin", "-o", "r.vgm"});
  ASSERT_EQ(replay.made.size(), 1U);
  EXPECT_EQ(text(replay.made.at("r.vgm")).rfind("Vgm ", 0), 0U);
  // Moving channel 6 to the front must show in the replay, so the order given to --channels
  // counts.
  EXPECT_NE(dump_on_files({"--replay", "--channels", "6,1,2,3,4", "tune.gym"}).made.at("tune.vgm"),
            dump_on_files({"--replay", "tune.gym"}).made.at("tune.vgm"));
  const Outcome sound = dump_on_files({"--wav", "song.bin"});
  ASSERT_EQ(sound.made.size(), 1U);
  EXPECT_EQ(text(sound.made.at("song.wav")).rfind("RIFF", 0), 0U);
  // Both sides have --kept, which --channels needs with --wav, so the channel order is the only
  // difference between them.
  EXPECT_NE(dump_on_files({"--wav", "--kept", "--channels", "6,1,2,3,4", "tune.gym"}).made.at("tune.wav"),
            dump_on_files({"--wav", "--kept", "tune.gym"}).made.at("tune.wav"));
  EXPECT_EQ(dump_on_files({"-h"}).run.out.rfind("usage: convrt-dump", 0), 0U);
  EXPECT_EQ(dump_on_files({"--che", "song.bin"}).run.status, 0);
  // Status 1 is --check's answer for a file that is a log and not a stream; a usage error would be
  // 2. The abbreviation was therefore understood.
  EXPECT_EQ(dump_on_files({"--che", "tune.gym"}).run.status, 1);
  EXPECT_NE(dump_on_files({"--sum", "song.bin"}).run.out.find("an event stream"), std::string::npos);
  // The summary repeats the channel list inside a convrt-batch command, in the order given and not
  // sorted.
  EXPECT_NE(dump_on_files({"--sum", "--chan=6,1,2,3,4", "tune.gym"})
                .run.out.find("convrt-batch --channels 6,1,2,3,4"),
            std::string::npos);
  // Passing the limit is a failure of the run, status 1, and its message names the full option
  // even when an abbreviation was typed.
  const Outcome limited = dump_on_files({"--raw-log", "--max-o=10", "tune.gym", "-o", "x.gym"});
  EXPECT_EQ(limited.run.status, 1);
  EXPECT_NE(limited.run.err.find("--max-output BYTES sets it"), std::string::npos) << limited.run.err;
}

TEST(DumpOptions, AUsageErrorNamesTheOptionAndWhereHelpIs) {
  // Each case pairs arguments with the words between the program's name and the hint about --help.
  // For --raw-log the default output of tune.gym is tune.gym itself, hence the first refusal. The
  // same goes for song.wav, which is not in the folder: the names are compared before the file is
  // missed. `--he` fits both --help and --height, while `--hei` in the test above fits one. With
  // a.svg taken as a bare output name, `-o b.svg` would be a second one, so the extra name counts
  // as another file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--raw-log", "tune.gym"}, "--raw-log would write tune.gym over itself: name the output with -o OUT"},
      {{"--svg", "-"}, "--svg of standard input needs -o OUT"},
      {{"--raw-log", "-"}, "--raw-log of standard input needs -o OUT"},
      {{"--he", "song.bin"}, "ambiguous option --he: --help or --height"},
      {{"--lo", "tune.gym"}, "ambiguous option --lo: --log or --loops"},
      {{"--ch", "song.bin"}, "ambiguous option --ch: --check or --channels"},
      {{"-o", "x.svg", "--summary", "song.bin"},
       "-o goes with --raw-log, --svg, --replay or --wav, not with --summary"},
      {{"--svg", "-f", "song.bin"}, "-f goes with --raw-log, --replay or --wav, not with --svg"},
      {{"--width=300", "--raw-log", "song.vgm"}, "--width goes with --svg, not with --raw-log"},
      {{"--svg", "a.svg", "song.bin", "-o", "b.svg"}, "one file at a time"},
      {{"--svg", "song.bin", "--width"}, "--width needs a value"},
      {{"--check=1", "song.bin"}, "--check takes no value"},
      {{"--replay", "-"}, "--replay of standard input needs -o OUT"},
      {{"--wav", "song.wav"}, "--wav would write song.wav over itself: name the output with -o OUT"},
      {{"--wav", "--channels=1,2,3,4,6", "tune.gym"},
       "--channels goes with --svg, --summary, --replay or --wav --kept, not with --wav"},
      {{"--replay", "--kept", "song.bin"}, "--kept goes with --wav, not with --replay"},
      {{"--to=1", "--replay", "song.bin"}, "--to goes with --svg or --wav, not with --replay"},
      {{"--wav", "--height=300", "song.bin"}, "--height goes with --svg, not with --wav"},
      {{"--w", "song.bin"}, "ambiguous option --w: --wav or --width"},
  };
  for (const auto& [args, words] : cases) {
    const Outcome outcome = dump_on_files(args);
    EXPECT_EQ(outcome.run.status, 2) << ::testing::PrintToString(args);
    // The whole of standard error is compared, so a second message or a missing hint fails as
    // well.
    EXPECT_EQ(outcome.run.err, "convrt-dump: " + words + "\nTry 'convrt-dump --help' for more.\n");
    // A usage error must be found before any output is created, even where the arguments name one,
    // as `-o x.svg` does.
    EXPECT_EQ(outcome.made, (std::map<std::string, Bytes>{})) << ::testing::PrintToString(args);
  }
}

TEST(DumpOptions, StandardInputWithOut) {
  const Bytes tune = tools::example_tune();
  // Standard input has no name to derive an output from, so -o is required here; the tune must
  // pass through unchanged.
  const Outcome raw = dump_on_files({"--raw-log", "-", "-o", "piped.gym"}, text(tune));
  EXPECT_EQ(raw.run.status, 0) << raw.run.err;
  EXPECT_EQ(raw.made, (std::map<std::string, Bytes>{{"piped.gym", tune}}));
  // No -f is needed, because standard output is not a terminal in this run. The log must be all
  // that is written there, with no message mixed in.
  const Outcome written = dump_on_files({"--raw-log", "tune.gym", "-o", "-"});
  EXPECT_EQ(written.run.status, 0) << written.run.err;
  EXPECT_EQ(written.run.out, text(tune));
}

TEST(DumpOptions, ALogIsWrittenToATerminalOnlyWhenForced) {
  const testing::TempFolder dir;
  const Bytes tune = tools::example_tune();
  testing::write_file(dir / "tune.gym", tune);
  testing::write_file(dir / "song.bin", testing::reference_convert(tune));
  // Standard output can be reached as `-` or by its device path, and the refusal must catch both:
  // a test of the name `-` alone would let the second one through.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--raw-log", "tune.gym", "-o", "-"}, {"--raw-log", "tune.gym", "/dev/stdout"}}) {
    const testing::Run refused = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), args);
    EXPECT_EQ(refused.status, 1) << ::testing::PrintToString(args);
    // On a terminal the error message arrives in `out` too. Equality with the message alone shows
    // that no byte of the log was written before the refusal.
    EXPECT_EQ(
        refused.out,
        "convrt-dump: standard output is a terminal, and a log is bytes, not text (-f or --force writes "
        "it)\n");
  }
  // `-fo-` is three things in one argument: -f, then -o with its value `-` joined to it. The last
  // form gives the output as a bare name after FILE.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-f", "--raw-log", "tune.gym", "-o", "-"},
                                             {"--raw-log", "-fo-", "tune.gym"},
                                             {"--raw-log", "--force", "tune.gym", "-"}}) {
    const testing::Run forced = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), args);
    EXPECT_EQ(forced.status, 0) << ::testing::PrintToString(args) << forced.out;
    // This needs a terminal that passes bytes on unchanged: one that turned 0A into 0D 0A would
    // alter any log holding that byte.
    EXPECT_EQ(forced.out, text(tune)) << ::testing::PrintToString(args);
  }
  // A picture is text.
  const testing::Run picture =
      testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), {"--svg", "song.bin", "-o", "-"});
  // No -f is given, so the refusal must depend on the kind of output and not on the terminal
  // alone.
  EXPECT_EQ(picture.status, 0) << picture.out;
  EXPECT_EQ(picture.out.rfind("<svg ", 0), 0U);
}

TEST(DumpOptions, AReplayOrASoundIsWrittenToATerminalOnlyWhenForced) {
  const testing::TempFolder dir;
  testing::write_file(dir / "song.bin", testing::reference_convert(tools::example_tune()));
  // `what` is the part of the message that changes with the mode: a replay is called a log, as
  // --raw-log's output is. The bare output names stand before FILE here, as these two modes take
  // them. --to=0.1 keeps the sound short.
  const struct {
    std::vector<std::string> args;
    const char* what;
  } refusals[] = {
      {{"--wav", "--to=0.1", "song.bin", "-o", "-"}, "a WAV"},
      {{"--wav", "--to=0.1", "/dev/stdout", "song.bin"}, "a WAV"},
      {{"--replay", "song.bin", "-o", "-"}, "a log"},
      {{"--replay", "-", "song.bin"}, "a log"},
  };
  for (const auto& refusal : refusals) {
    const testing::Run refused = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), refusal.args);
    EXPECT_EQ(refused.status, 1) << ::testing::PrintToString(refusal.args);
    EXPECT_EQ(refused.out, "convrt-dump: standard output is a terminal, and " + std::string(refusal.what) +
                               " is bytes, not text (-f or --force writes it)\n");
  }
  // Forced, the terminal gets the bytes the file would hold.
  const std::pair<std::vector<std::string>, std::vector<std::string>> forced[] = {
      {{"--wav", "--to=0.1", "-f", "song.bin", "-o", "-"}, {"--wav", "--to=0.1", "song.bin"}},
      {{"--force", "--replay", "-", "song.bin"}, {"--replay", "song.bin"}},
  };
  // The first list writes to the terminal by force, the second makes the same thing under its
  // default file name.
  for (const auto& [args, to_file] : forced) {
    const testing::Run shown = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), args);
    EXPECT_EQ(shown.status, 0) << ::testing::PrintToString(args) << shown.out;
    // This run has its own folder, with a song.bin converted from the same tune, so the two
    // outputs can be compared byte for byte.
    const Outcome written = dump_on_files(to_file);
    ASSERT_EQ(written.run.status, 0) << written.run.err;
    // With exactly one file made, begin() is that file, and its name (song.wav or song.vgm) need
    // not be given; on an empty map it could not be read.
    ASSERT_EQ(written.made.size(), 1U);
    EXPECT_TRUE(shown.out == text(written.made.begin()->second)) << ::testing::PrintToString(args);
  }
}

}  // namespace
}  // namespace convrt
