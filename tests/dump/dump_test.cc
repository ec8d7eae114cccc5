// The inspector as its users meet it: the real convrt-dump on real files.
#include <gtest/gtest.h>
#include <zlib.h>

#include "bench_log.h"
#include "dump/log_listing.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/png_image.h"
#include "support/program_runner.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::convert_log;

using testing::hex;
using testing::read_file;
using testing::write_file;

// Gives the program an empty standard input. Tests that pipe a stream in call run_program_at
// themselves, with the stream as its third argument.
testing::Run dump(const std::string& folder, const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", all);
}

// Built before main runs, along with the other globals, and const, so the tests that share it
// can't change it for one another.
const std::vector<uint8_t> kCompleteRunLog = testing::complete_run_log();

using tools::gymx_header;
using tools::zlib_packed;

// The folder belongs to a single test, so names such as "in.gym" can be used again freely between
// tests.
class DumpTest : public ::testing::Test {
 protected:
  testing::TempFolder dir;
};

TEST_F(DumpTest, ListsTheCompleteRun) {
  write_file(dir / "run.bin", convert_log(kCompleteRunLog));
  const testing::Run run = dump(dir.path(), {"run.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  // Each line is looked for by itself, so a failure names the line missing; their order isn't
  // checked. Offsets count from the start of the stream, and the first event stands at 5 because a
  // five-byte preamble takes 0 to 4.
  for (const char* line : {"@5        20     frame 1\n", "  @6        82 D5  ch1 period 725\n",
                           "  @8        00 1C  ch1 level 28\n", "  @14       41     ch1 key on\n",
                           "  @37       1D 08  ch5 release operand 8: release 1\n",
                           "  @10       14 20  ch1 sustain operand 32: sustain 126 to 127\n",
                           "           frames 2-3 unchanged\n", "@39       22     frame 4\n",
                           "  @40       40     ch1 key off\n", "@41       3F     frames 5-35 unchanged\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
  const testing::Run summary = dump(dir.path(), {"--summary", "run.bin"});
  EXPECT_EQ(summary.status, 0);
  // rfind with position 0 can only match at the start, so this is a test for a prefix. The 35
  // frames are those up to the listing's last line, and 35 / 60 gives the 0.58 seconds.
  EXPECT_EQ(summary.out.rfind("file     run.bin: an event stream\n"
                              "frames   35 represented (0:00.58 at 60 frames a second)\n",
                              0),
            0U)
      << summary.out;
  // The last event in the listing is one byte at offset 41, so the stream has 42 bytes.
  EXPECT_NE(summary.out.find("bytes    42"), std::string::npos);
  // The two key events of channel 1 are the key on at offset 14 and the key off at offset 40.
  EXPECT_NE(summary.out.find("key              2        0"), std::string::npos) << summary.out;
  // One note: period 725 is 250.5 Hz, nearest B3.
  EXPECT_NE(summary.out.find("notes            1        0"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("lowest          B3        -"), std::string::npos) << summary.out;
  EXPECT_NE(summary.out.find("highest         B3        -"), std::string::npos) << summary.out;
  // The output ends in a newline, so the search starts one character before it and finds the
  // newline that ends the line above. What follows is the last line, and its full stops are
  // counted, so a decimal point in it would fail the test too.
  const std::string last = summary.out.substr(summary.out.rfind('\n', summary.out.size() - 2) + 1);
  EXPECT_EQ(std::count(last.begin(), last.end(), '.'), 1) << "one sentence: " << last;
  EXPECT_EQ(dump(dir.path(), {"--check", "run.bin"}).status, 0);
}

TEST_F(DumpTest, CheckTellsEachKindOfMalformedStreamWithItsOffset) {
  struct Case {
    const char* bytes;
    const char* message;
  };
  // In the second and third streams the preamble takes offsets 0 to 4, the byte 20 is at 5 and the
  // pair 82 D5 at 6 and 7, so the fault is at 8. The messages give code bytes in decimal: 1E is 30
  // and 82 is 130.
  const Case cases[] = {
      {"000000", "the stream ends inside its five-byte preamble at offset 3"},
      {"0000000000 20 82D5 1E", "code byte 30 never occurs at offset 8"},
      {"0000000000 20 82D5 82", "the stream ends before the operand of code byte 130 at offset 8"},
  };
  for (const Case& c : cases) {
    write_file(dir / "bad.bin", hex(c.bytes));
    const testing::Run check = dump(dir.path(), {"--check", "bad.bin"});
    // A malformed stream gives status 1, where wrong arguments give 2. --check reports it on the
    // error output only.
    EXPECT_EQ(check.status, 1) << c.bytes;
    EXPECT_EQ(check.out, "");
    EXPECT_NE(check.err.find(c.message), std::string::npos) << check.err;
    const testing::Run listing = dump(dir.path(), {"bad.bin"});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find(c.message), std::string::npos);
  }
  // The listing up to the fault is still printed.
  EXPECT_NE(dump(dir.path(), {"bad.bin"}).out.find("ch1 period 725"), std::string::npos);
}

TEST_F(DumpTest, NamesEveryRegisterClassTheConverterReads) {
  convert::RegisterBank bank{};
  // A frequency is written in two halves, and the low byte's description needs the high one from
  // the bank. For channel 2, 0x22 gives block 4 and upper bits 2, so the low byte 0x69 (105) makes
  // 2 * 256 + 105 = 617. The other registers stay zero.
  bank[0xA5] = 0x22;
  struct Case {
    int port, reg, value;
    const char* text;
  };
  // The low two bits of most registers pick the channel and port 1 adds three, so 0x69 there is
  // channel 5, while 0x43 picks none. Values are split by bits: 0x3D is feedback 7 and algorithm
  // 5, and 0xDF is key scale 3 and rate 31. The pair 0x7C and 0x74 takes the same 0xFF, yet only
  // the first is read as 255.
  const Case cases[] = {
      {0, 0xB1, 0x3D, "ch2 algorithm 5, feedback 7"},
      {1, 0x42, 0x15, "ch6 slot +0 total level 21 (ch6 is not converted)"},
      {0, 0x55, 0xDF, "ch2 slot +4 attack rate 31, key scale 3"},
      {1, 0x69, 0x8C, "ch5 slot +8 first decay rate 12, amplitude modulation"},
      {0, 0x7C, 0xFF, "ch1 slot +12 second decay rate 31 (read as 255 by the converter)"},
      {0, 0x74, 0xFF, "ch1 slot +4 second decay rate 31"},
      {1, 0x8D, 0x5A, "ch5 slot +12 sustain level 5, release rate 10"},
      {0, 0xA1, 0x69, "ch2 frequency number 617, block 4"},
      {1, 0xA4, 0x22, "ch4 block 4, frequency number bits 8-10 = 2 (taken with the next low byte)"},
      {0, 0x28, 0xF1, "key on ch2 (slots 0x0F)"},
      {0, 0x28, 0x03, "key off ch4 (field 3 acts as ch4)"},
      {0, 0x28, 0x17, "key write selecting no channel"},
      {1, 0x28, 0xF0, "key register through port 1: repeats port 0's last key write"},
      {0, 0x2A, 0x80, "sample 0x80"},
      {0, 0x43, 0x10, "register 0x43 (no channel)"},
      {0, 0x10, 0x10, "register 0x10 (unused)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dump::describe_write(c.port, c.reg, c.value, bank), c.text);
  }
}

TEST_F(DumpTest, LogListingShowsHeadersAndEveryCommand) {
  // The "G" and 255 filler bytes make a header of 256, so the commands start at @256. The key
  // write takes three bytes, the PSG write two, and the unknown 05 and the frame end one each,
  // which puts the last write at @263. It has one byte after its 01 where two are needed.
  write_file(dir / "plain.gym",
             testing::concat({hex("47"), testing::repeat(0xEE, 255), hex("0128F0 0390 05 00 01A0")}));
  const testing::Run plain = dump(dir.path(), {"--log", "plain.gym"});
  EXPECT_EQ(plain.status, 0);
  for (const char* text :
       {"header   256 bytes (the first byte is \"G\"), skipped", "@256      01 28 F0  port 0  key on ch1",
        "@259      03 90     PSG 0x90 (not converted)", "@261      05        not a command, skipped",
        "@262      00        end of frame 1", "@263      01        a write cut off by the end of the log"}) {
    EXPECT_NE(plain.out.find(text), std::string::npos) << text << "\n" << plain.out;
  }
  // Given where a stream is read, a log is refused with a word on --log.
  const testing::Run mistaken = dump(dir.path(), {"plain.gym"});
  EXPECT_EQ(mistaken.status, 1);
  EXPECT_NE(mistaken.err.find("a register log is listed with --log"), std::string::npos) << mistaken.err;
  // Eight bytes: a key on, a frame end, a key off and a second frame end at offset 7. The listing
  // below counts its offsets in these unpacked bytes, not in the file.
  const std::vector<uint8_t> commands = hex("0128F0 00 012800 00");
  write_file(dir / "packed.gym",
             testing::concat({gymx_header(static_cast<uint32_t>(commands.size())), zlib_packed(commands)}));
  const testing::Run gymx = dump(dir.path(), {"--log", "packed.gym"});
  EXPECT_EQ(gymx.status, 0) << gymx.err;
  for (const char* text : {"header   GYMX, 428 bytes", "  song       Green Hill", "  game       A Game",
                           "  comment    made in a test", "skips only the first 256 bytes",
                           "packed   the commands are packed with zlib: 8 bytes unpacked",
                           "@0        01 28 F0  port 0  key on ch1", "@7        00        end of frame 2"}) {
    EXPECT_NE(gymx.out.find(text), std::string::npos) << text << "\n" << gymx.out;
  }
}

TEST_F(DumpTest, RawLogGivesTheConverterPlainCommands) {
  const std::vector<uint8_t> commands = tools::bench_log(300'000, true);
  const std::vector<uint8_t> body(commands.begin() + 256, commands.end());  // without the generator's header
  // `log` is what the program is given and `raw` is what it has to write, byte for byte.
  struct Case {
    const char* name;
    std::vector<uint8_t> log;
    std::vector<uint8_t> raw;
  };
  std::vector<uint8_t> gzip_body;
  {
    // A gzip stream of the same commands, as some tools pack them.
    z_stream z{};
    // Adding 16 to the window bits of 15 makes zlib write a gzip wrapper instead of its own.
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // One call with Z_FINISH has to take the whole input, and it returns Z_STREAM_END only if the
    // output has room for everything; deflateBound gives a size that is enough.
    gzip_body.resize(deflateBound(&z, body.size()) + 32);
    // zlib declares its input pointer without const by default, though deflate only reads from it.
    z.next_in = const_cast<Bytef*>(body.data());
    z.avail_in = static_cast<uInt>(body.size());
    z.next_out = gzip_body.data();
    z.avail_out = static_cast<uInt>(gzip_body.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused end of the buffer, which would otherwise follow the gzip stream as
    // zeros.
    gzip_body.resize(z.total_out);
    deflateEnd(&z);
  }
  const auto size = static_cast<uint32_t>(body.size());
  // A GYMX header is taken off whether the commands behind it are packed or not. The plain
  // 256-byte header stays, so that log comes out as it went in.
  const Case cases[] = {
      {"zlib-packed GYMX", testing::concat({gymx_header(size), zlib_packed(body)}), body},
      {"gzip-packed GYMX", testing::concat({gymx_header(size), gzip_body}), body},
      {"unpacked GYMX", testing::concat({gymx_header(0), body}), body},
      {"plain header kept", commands, commands},
      {"no header", body, body},
  };
  for (const Case& c : cases) {
    write_file(dir / "in.gym", c.log);
    const testing::Run run = dump(dir.path(), {"--raw-log", "in.gym", "raw.gym"});
    EXPECT_EQ(run.status, 0) << c.name << run.err;
    EXPECT_EQ(read_file(dir / "raw.gym"), c.raw) << c.name;
  }
  const std::vector<uint8_t> whole = zlib_packed(body);
  std::vector<uint8_t> broken = whole;
  // XOR with 0xFF changes the byte whatever its value, so the stream is sure to differ. The damage
  // is in the middle, which leaves the GYMX header and the start of the packed data intact.
  broken[broken.size() / 2] ^= 0xFF;
  // The two wrong sizes miss by a single byte, one each way, to test the comparison at its edge.
  // The message is a std::string because one of them is built from the size.
  const struct {
    const char* name;
    std::vector<uint8_t> log;
    std::string message;
  } failures[] = {
      {"corrupted", testing::concat({gymx_header(size), broken}),
       "in.gym: the packed commands do not inflate"},
      {"more than declared", testing::concat({gymx_header(size - 1), whole}),
       ("in.gym: the packed commands inflate to more than the " + std::to_string(size - 1) +
        " bytes its header declares")},
      {"fewer than declared", testing::concat({gymx_header(size + 1), whole}),
       "in.gym: the packed commands inflate to "},
      {"cut short",
       testing::concat({gymx_header(size), std::vector<uint8_t>(whole.begin(), whole.begin() + 100)}),
       "in.gym: the packed commands end before their stream does"},
  };
  for (const auto& f : failures) {
    // Removes the file that the runs above left, since otherwise the check that a failed run
    // writes no output would find the old one. Later passes have nothing to remove, and the result
    // is ignored.
    unlink((dir / "raw.gym").c_str());
    write_file(dir / "in.gym", f.log);
    const testing::Run run = dump(dir.path(), {"--raw-log", "in.gym", "raw.gym"});
    EXPECT_EQ(run.status, 1) << f.name;
    EXPECT_NE(run.err.find("convrt-dump: " + f.message), std::string::npos) << f.name << run.err;
    EXPECT_FALSE(testing::exists(dir / "raw.gym")) << f.name;
  }
}

TEST_F(DumpTest, TextFromTheFileCannotDriveTheTerminal) {
  std::vector<uint8_t> header = gymx_header(0);
  // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
  // "31" would become part of it. C2 9B is the UTF-8 form of a control character that terminals
  // may take for ESC and "[", while the last three bytes are an ordinary printable character.
  const std::string title =
      "\x1b]0;owned\x07\x1b[2J\xc2\x9b"
      "31m Zone \xe6\x97\xa5";
  // The song's title has the 32 bytes from offset 4. They are cleared first so that nothing of the
  // old title shows after the new one, which takes 28 of them.
  std::fill(header.begin() + 4, header.begin() + 36, 0);
  std::copy(title.begin(), title.end(), header.begin() + 4);
  write_file(dir / "titled.gym", testing::concat({header, hex("0128F0 00")}));
  const testing::Run run = dump(dir.path(), {"--log", "titled.gym"});
  EXPECT_EQ(run.status, 0);
  // Control characters are written out as \x and two digits for each byte, both bytes of C2 9B
  // included. The printable character at the end passes unchanged, so escaping every byte above
  // 0x7F would fail here.
  EXPECT_NE(run.out.find("  song       \\x1B]0;owned\\x07\\x1B[2J\\xC2\\x9B31m Zone \xe6\x97\xa5\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

TEST_F(DumpTest, OperandsAndTheValuesTheyStandFor) {
  // Channel 1: attack operand 2, decay2 operand 0, and release operands 8
  // and 3, the last a malformed one.
  write_file(dir / "odd.bin", hex("0000000000 20 0502 0F00 1908 21 1903"));
  const testing::Run run = dump(dir.path(), {"odd.bin"});
  // An operand that stands for nothing is told in the listing and isn't an error, so the status
  // stays 0.
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* text :
       {"ch1 attack operand 2: attack 3 to 5", "ch1 decay2 operand 0: decay2 0 to 2",
        "ch1 release operand 8: release 1", "ch1 release operand 3: not a multiple of 8, no release"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
  }
  EXPECT_EQ(dump(dir.path(), {"--check", "odd.bin"}).status, 0);  // any operand is well-formed
}

TEST_F(DumpTest, PictureOfASong) {
  write_file(dir / "song.bin", convert_log(tools::bench_log(400'000, false)));
  const testing::Run run = dump(dir.path(), {"--svg", "song.svg", "song.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> svg = read_file(dir / "song.svg");
  const std::string text(svg.begin(), svg.end());
  EXPECT_EQ(testing::xml_fault(text), std::nullopt);
  EXPECT_EQ(text.rfind("<svg ", 0), 0U);
  EXPECT_NE(text.find(">ch5</text>"), std::string::npos);
  EXPECT_NE(text.find(" font-weight=\"bold\">song.bin</text>\n"), std::string::npos);
  // A floor on the number of lines, so that a well-formed picture with hardly anything drawn still
  // fails.
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 500);
  EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
  // From a pipe, read once, the same picture but for the name in its title.
  const std::vector<uint8_t> stream = read_file(dir / "song.bin");
  const testing::Run piped = testing::run_program_at(
      CONVRT_DUMP_BINARY, dir.path(), std::string(stream.begin(), stream.end()), {"--svg", "piped.svg", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  const std::vector<uint8_t> piped_svg = read_file(dir / "piped.svg");
  const std::string piped_text(piped_svg.begin(), piped_svg.end());
  EXPECT_EQ(testing::xml_fault(piped_text), std::nullopt);
  EXPECT_NE(piped_text.find(" font-weight=\"bold\">standard input</text>\n"), std::string::npos);
  // The title's line and the time's after it, whose place follows the title's width.
  const auto untitled = [](const std::string& picture) {
    // Goes back from the title's bold text to the start of its line, and then on past two
    // newlines, the title's own and that of the time's line. Both lines are cut out and the rest
    // is joined up.
    const size_t title = picture.rfind('\n', picture.find(" font-weight=\"bold\">")) + 1;
    const size_t after = picture.find('\n', picture.find('\n', title) + 1) + 1;
    return picture.substr(0, title) + picture.substr(after);
  };
  EXPECT_EQ(untitled(piped_text), untitled(text));
}

TEST_F(DumpTest, Arguments) {
  EXPECT_EQ(dump(dir.path(), {"--help"}).status, 0);
  EXPECT_EQ(dump(dir.path(), {"--version"}).out.rfind("convrt-dump ", 0), 0U);
  // No arguments, an unknown option, a mode without its file, --raw-log without its output name,
  // and two names where one is taken. Each has to give status 2 and the usage.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"--bogus"}, {"--check"}, {"--raw-log", "x"}, {"a", "b"}}) {
    const testing::Run run = dump(dir.path(), args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("usage: convrt-dump"), std::string::npos);
  }
  // `-` is standard input, and after `--` every word is a name.
  write_file(dir / "-odd name.bin", convert_log(kCompleteRunLog));
  // The name starts with a dash and has a blank in it, so it also shows that a name reaches the
  // program as one argument and is not taken for an option after `--`.
  const testing::Run named = dump(dir.path(), {"--summary", "--", "-odd name.bin"});
  EXPECT_EQ(named.status, 0) << named.err;
  const std::vector<uint8_t> stream = convert_log(kCompleteRunLog);
  const testing::Run piped = testing::run_program_at(
      CONVRT_DUMP_BINARY, dir.path(), std::string(stream.begin(), stream.end()), {"--summary", "-"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(0, piped.out.find('\n')), "file     standard input: an event stream");
  EXPECT_EQ(named.out.substr(0, named.out.find('\n')), "file     -odd name.bin: an event stream");
  // Only the first line names the input, so from its newline on the two summaries have to be the
  // same.
  EXPECT_EQ(piped.out.substr(piped.out.find('\n')), named.out.substr(named.out.find('\n')));
  // Two modes at once are refused with 2 although there is no file "x" either, which alone would
  // give 1 as below: the arguments are judged before a file is opened.
  EXPECT_EQ(dump(dir.path(), {"--summary", "--check", "x"}).status, 2);
  const testing::Run missing = dump(dir.path(), {"missing.bin"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("missing.bin: No such file or directory"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace convrt
