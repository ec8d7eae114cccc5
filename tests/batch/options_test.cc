// The batch converter's options as a shell user gives them: every option in
// each of its forms does what its plain form does, through the real program.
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

/// Runs convrt-batch on a fresh folder of logs: a.gym and b.gym, a VGM with
/// a loop, an older output, a folder of logs and a name that looks like an
/// option.
Outcome batch_on_logs(const std::vector<std::string>& args, const std::string& input = "") {
  // The GYM logs share one tune, so a single reference stream is the expected output for each of
  // them.
  const Bytes tune = tools::example_tune();
  return testing::run_in_folder(CONVRT_BATCH_BINARY,
                                {{"a.gym", tune},
                                 {"b.gym", tune},
                                 {"song.vgm", tools::looping_vgm()},
                                 {"old.gym", tune},
                                 {"old.bin", {1, 2, 3}},
                                 {"-v.gym", tune},
                                 {"logs/c.gym", tune},
                                 {"logs/deep/d.vgm", tools::example_tune_vgm()}},
                                args, input);
}

// One option's spellings and what they must do. An empty `err` is strict: standard error must then
// be empty. Otherwise the text only has to occur somewhere in it.
struct Forms {
  std::vector<std::vector<std::string>> forms;  ///< The first is the plain form.
  std::map<std::string, Bytes> made;            ///< What the plain form makes.
  std::string err;                              ///< A part of its standard error.
};

// Works in two steps: the plain form is checked against known results, then each form is compared
// with the plain form's whole outcome. The runs before the table supply the results that no
// reference stream gives.
TEST(BatchOptions, EveryFormOfEveryOptionDoesWhatItsPlainFormDoes) {
  const Bytes stream = testing::reference_convert(tools::example_tune());
  const Outcome looped = batch_on_logs({"--loops", "40", "song.vgm"});
  const Outcome once = batch_on_logs({"song.vgm"});
  ASSERT_EQ(looped.run.status, 0) << looped.run.err;
  // Were these equal, a form that ignored --loops would pass its case below. The check on `moved`
  // does the same for --channels.
  ASSERT_NE(looped.files.at("song.bin"), once.files.at("song.bin"));
  ASSERT_NE(once.run.err.find("warning"), std::string::npos) << once.run.err;  // what -q keeps back
  const Outcome moved = batch_on_logs({"--channels", "6,1,2,3,4", "a.gym"});
  ASSERT_EQ(moved.run.status, 0) << moved.run.err;
  ASSERT_NE(moved.files.at("a.bin"), stream);
  // Supplies the expected bytes of d.bin, which comes from a VGM. For that file the table
  // therefore compares runs with each other, while c.bin is held to the reference stream.
  const Outcome walked = batch_on_logs({"-r", "-d", "out", "logs"});
  ASSERT_EQ(walked.run.status, 0) << walked.run.err;
  // The forms cover a value joined to its letter or set apart, letters run together, long names
  // cut short, and options after the files. In "-rdout", r takes no value, so d follows, and d
  // takes the rest, "out". A long name may be cut as far as it stays unique: "--verb" and "--vers"
  // are told apart by their last letter. After "--", "-v.gym" is a file name.
  const Forms cases[] = {
      {{{"-o", "x.bin", "a.gym"},
        {"-ox.bin", "a.gym"},
        {"a.gym", "-o", "x.bin"},
        {"--output", "x.bin", "a.gym"},
        {"--output=x.bin", "a.gym"},
        {"--out=x.bin", "a.gym"},
        {"a.gym", "--o", "x.bin"}},
       {{"x.bin", stream}},
       ""},
      {{{"-d", "out", "a.gym"}, {"-dout", "a.gym"}, {"--directory=out", "a.gym"}, {"a.gym", "--dir", "out"}},
       {{"out/a.bin", stream}},
       ""},
      {{{"-r", "-d", "out", "logs"},
        {"-rd", "out", "logs"},
        {"-rdout", "logs"},
        {"--recursive", "--directory=out", "logs"},
        {"logs", "--rec", "-dout"}},
       {{"out/c.bin", stream}, {"out/deep/d.bin", walked.files.at("out/deep/d.bin")}},
       "2 converted"},
      {{{"-n", "-v", "old.gym"},
        {"-nv", "old.gym"},
        {"--no-clobber", "--verbose", "old.gym"},
        {"old.gym", "--no", "-v"}},
       {},
       "convrt-batch: old.gym: passed over: old.bin exists\n"},
      {{{"-q", "song.vgm"}, {"--quiet", "song.vgm"}, {"--qu", "song.vgm"}, {"song.vgm", "-q"}},
       {{"song.bin", once.files.at("song.bin")}},
       ""},
      {{{"-j", "2", "a.gym", "b.gym"},
        {"-j2", "a.gym", "b.gym"},
        {"--jobs=2", "a.gym", "b.gym"},
        {"a.gym", "b.gym", "--jo", "2"}},
       {{"a.bin", stream}, {"b.bin", stream}},
       "2 converted"},
      {{{"--loops", "40", "song.vgm"},
        {"--loops=40", "song.vgm"},
        {"--lo=40", "song.vgm"},
        {"song.vgm", "--loops", "40"}},
       {{"song.bin", looped.files.at("song.bin")}},
       ""},
      {{{"--channels", "6,1,2,3,4", "a.gym"},
        {"--channels=6,1,2,3,4", "a.gym"},
        {"a.gym", "--chan=6,1,2,3,4"},
        {"--c", "6,1,2,3,4", "a.gym"}},
       {{"a.bin", moved.files.at("a.bin")}},
       ""},
      {{{"-v", "a.gym"}, {"--verbose", "a.gym"}, {"--verb", "a.gym"}, {"a.gym", "-v"}},
       {{"a.bin", stream}},
       "convrt-batch: a.gym: "},
      {{{"--", "-v.gym"}, {"-q", "--", "-v.gym"}}, {{"-v.bin", stream}}, ""},
      {{{"--help"}, {"-h"}, {"--h"}, {"--hel"}, {"-qh"}}, {}, ""},
      {{{"--version"}, {"--vers"}}, {}, ""},
  };
  for (const Forms& c : cases) {
    // Each call starts from a fresh folder, so one form's output cannot stand in for another's,
    // and old.bin is back in place for the -n forms.
    const Outcome plain = batch_on_logs(c.forms[0]);
    const std::string name = ::testing::PrintToString(c.forms[0]);
    EXPECT_EQ(plain.run.status, 0) << name << plain.run.err;
    EXPECT_EQ(plain.made, c.made) << name;
    // Finding an empty text succeeds at once, so cases with an empty `err` rest on the stricter
    // check that follows.
    EXPECT_NE(plain.run.err.find(c.err), std::string::npos) << name << plain.run.err;
    if (c.err.empty()) {
      EXPECT_EQ(plain.run.err, "") << name;
    }
    // The plain form is in this list too and runs a second time, which also shows that its outcome
    // repeats.
    for (const std::vector<std::string>& form : c.forms) {
      const Outcome other = batch_on_logs(form);
      EXPECT_EQ(other.run.status, plain.run.status) << ::testing::PrintToString(form) << other.run.err;
      // Compares `files` rather than `made`, so that each form must leave the folder as the plain
      // form did.
      EXPECT_EQ(other.files, plain.files) << ::testing::PrintToString(form);
      EXPECT_EQ(other.run.err, plain.run.err) << ::testing::PrintToString(form);
      EXPECT_EQ(other.run.out, plain.run.out) << ::testing::PrintToString(form);
    }
  }
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with these words. What follows them, such as the version, is left open.
  EXPECT_EQ(batch_on_logs({"-h"}).run.out.rfind("usage: convrt-batch", 0), 0U);
  EXPECT_EQ(batch_on_logs({"--vers"}).run.out.rfind("convrt-batch ", 0), 0U);
}

// Messages use the option as typed for a short letter, "-j", and its full name for a long one, so
// "--lo=256" is answered with "--loops".
TEST(BatchOptions, AUsageErrorNamesTheOptionAndWhereHelpIs) {
  // "--ver" is the longest start that --verbose and --version share. "--output" at the end has no
  // value at all, while "--output=" has an empty one, hence two messages. 0 and 256 lie one step
  // outside their ranges. In "-rqx", r and q are accepted and only x is named.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--v", "a.gym"}, "ambiguous option --v: --verbose or --version"},
      {{"--ver", "a.gym"}, "ambiguous option --ver: --verbose or --version"},
      {{"--verbose=1", "a.gym"}, "--verbose takes no value"},
      {{"a.gym", "-o"}, "-o needs a value"},
      {{"a.gym", "--output"}, "--output needs a value"},
      {{"--output=", "a.gym"}, "--output needs a name"},
      {{"-j0", "a.gym"}, "-j takes a number of files from 1 to 64"},
      {{"--jobs=x", "a.gym"}, "--jobs takes a number of files from 1 to 64"},
      {{"--lo=256", "song.vgm"}, "--loops takes a number from 0 to 255"},
      {{"-rqx", "a.gym"}, "unknown option -x"},
      {{"--bogus=1", "a.gym"}, "unknown option --bogus"},
  };
  for (const auto& [args, words] : cases) {
    const Outcome outcome = batch_on_logs(args);
    EXPECT_EQ(outcome.run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.run.err, "convrt-batch: " + words + "\nTry 'convrt-batch --help' for more.\n");
    // Even where a good file is named before the bad option, as in "a.gym -o", nothing is
    // converted.
    EXPECT_EQ(outcome.made, (std::map<std::string, Bytes>{})) << ::testing::PrintToString(args);
  }
}

TEST(BatchOptions, WithoutAFileStandardInputIsFiltered) {
  const Bytes tune = tools::example_tune();
  // Built from two iterators, so zero bytes in the tune do not cut the piped text short.
  const std::string piped(tune.begin(), tune.end());
  const Bytes stream = testing::reference_convert(tune);
  // The first entry is an empty argument list. A lone "--" names no file either, so it too leaves
  // standard input to be read.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-"}, {"-q"}, {"-v", "--"}}) {
    const Outcome outcome = batch_on_logs(args, piped);
    EXPECT_EQ(outcome.run.status, 0) << ::testing::PrintToString(args) << outcome.run.err;
    // Compares the whole of standard output, so the report of -v must not be mixed into the
    // stream.
    EXPECT_EQ(outcome.run.out, std::string(stream.begin(), stream.end())) << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.made, (std::map<std::string, Bytes>{})) << ::testing::PrintToString(args);
  }
  // Naming an output sends the filtered stream to that file and leaves standard output empty.
  const Outcome named = batch_on_logs({"-o", "x.bin"}, piped);
  EXPECT_EQ(named.run.status, 0) << named.run.err;
  EXPECT_EQ(named.run.out, "");
  EXPECT_EQ(named.made, (std::map<std::string, Bytes>{{"x.bin", stream}}));
  // A folder to walk or one to fill needs FILEs.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-r"}, {"-d", "out"}}) {
    // The same log is piped in as before, so the refusal comes from the options and not from
    // missing input.
    const Outcome outcome = batch_on_logs(args, piped);
    EXPECT_EQ(outcome.run.status, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(outcome.run.err, "convrt-batch: no file named\nTry 'convrt-batch --help' for more.\n");
  }
}

// The three parts share one folder and differ in their arguments: an unforced stream is refused, a
// forced one is written, and with no arguments the program asks for a file.
TEST(BatchOptions, AStreamIsWrittenToATerminalOnlyWhenForced) {
  const testing::TempFolder dir;
  const Bytes tune = tools::example_tune();
  testing::write_file(dir / "a.gym", tune);
  const Bytes stream = testing::reference_convert(tune);
  // The second form gives standard output by its path, so the refusal cannot depend on the name
  // "-" alone.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-o", "-", "a.gym"}, {"a.gym", "--output=/dev/stdout"}}) {
    const testing::Run refused = testing::run_on_terminal(CONVRT_BATCH_BINARY, dir.path(), args);
    // A refusal is status 1, a failed run, unlike the 2 of a usage error: the arguments themselves
    // are well formed.
    EXPECT_EQ(refused.status, 1) << ::testing::PrintToString(args);
    EXPECT_NE(refused.out.find("convrt-batch: standard output is a terminal"), std::string::npos)
        << refused.out;
    EXPECT_NE(refused.out.find("(-f or --force writes it)"), std::string::npos) << refused.out;
    // The message is text without zero bytes, so finding one would mean that part of a stream had
    // reached the terminal.
    EXPECT_EQ(refused.out.find('\0'), std::string::npos);
  }
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"-f", "-o", "-", "a.gym"},
                                             {"-fo-", "a.gym"},
                                             {"a.gym", "--force", "--output=-"},
                                             {"--fo", "-o-", "a.gym"}}) {
    // In "-fo-", f takes no value and o takes the "-" that follows.
    const testing::Run forced = testing::run_on_terminal(CONVRT_BATCH_BINARY, dir.path(), args);
    EXPECT_EQ(forced.status, 0) << ::testing::PrintToString(args) << forced.out;
    // Equality leaves no room for a message beside the stream, nor for a carriage return that a
    // terminal may put before a newline byte.
    EXPECT_EQ(forced.out, std::string(stream.begin(), stream.end())) << ::testing::PrintToString(args);
  }
  // Typed at a terminal, with no FILE, it is no filter.
  const testing::Run bare = testing::run_on_terminal(CONVRT_BATCH_BINARY, dir.path(), {});
  // The same empty argument list filters when standard input is a pipe, so here the terminal makes
  // the difference.
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.out, "convrt-batch: no file named\nTry 'convrt-batch --help' for more.\n");
}

}  // namespace
}  // namespace convrt
