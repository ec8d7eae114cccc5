// Pictures as users meet them: the real convrt-dump drawing streams and logs,
// and a real renderer, librsvg's rsvg-convert, turning them into pixels.
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>

#include "log_writer.h"
#include "support/convert_log.h"
#include "support/fixtures.h"
#include "support/png_image.h"
#include "support/program_runner.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::hex;
using testing::read_file;
using testing::write_file;

constexpr size_t kBound = 2 * 1024 * 1024;

testing::Run dump(const std::string& folder, const std::vector<std::string>& args,
                  const std::string& input = "") {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, input, args);
}

std::string text_of(const std::string& path) {
  const std::vector<uint8_t> bytes = read_file(path);
  return {bytes.begin(), bytes.end()};
}

#define SKIP_WITHOUT_RENDERER()                                                                      \
  if (!testing::have_rsvg_convert()) {                                                               \
    GTEST_SKIP()                                                                                     \
        << "rsvg-convert is not installed (Debian: apt-get install librsvg2-bin): the pictures are " \
           "not rendered, so their pixels are not checked";                                          \
  }

/// The middle of the row a label names: its text's baseline is 4 below it.
double row_of(const std::string& svg, const std::string& label) {
  const std::regex pattern("y=\"([0-9.]+)\" text-anchor=\"end\" font-size=\"(10|11)\" fill=\"#[0-9a-f]+\">" +
                           label + "</text>");
  std::smatch m;
  if (!std::regex_search(svg, m, pattern)) {
    ADD_FAILURE() << "no label " << label;
    return 0;
  }
  return std::stod(m[1]) - (m[2] == "11" ? 4 : 3.5);
}

/// The x of frame `frame` of `frames`, on the default 1324 pixels from 60.
int x_of(double frame, double frames) { return static_cast<int>(60 + frame / frames * 1324); }

bool near(const std::array<int, 4>& pixel, const std::array<int, 3>& colour, int tolerance = 24) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - colour[i]) > tolerance) {
      return false;
    }
  }
  return true;
}

/// How far a pixel is from white: 0 for white.
int ink(const std::array<int, 4>& pixel) { return 3 * 255 - pixel[0] - pixel[1] - pixel[2]; }

constexpr std::array<int, 3> kGreen = {0x3c, 0xb4, 0x4b};   // channel 2
constexpr std::array<int, 3> kOrange = {0xf5, 0x82, 0x31};  // channel 4
constexpr std::array<int, 3> kRed = {0xe6, 0x19, 0x4b};     // channel 1
constexpr std::array<int, 3> kLaneGrey = {0x8c, 0x8c, 0x8c};

/// A stream of `frames` frames, each changing one channel's period and key:
/// a song as busy as real ones get.
std::vector<uint8_t> song_stream(int frames) {
  std::vector<uint8_t> bytes(5, 0);
  for (int f = 0; f < frames; ++f) {
    const int c = f % 5 + 1;
    const int period = 40 + (f * 37) % 980;
    bytes.insert(bytes.end(),
                 {32, static_cast<uint8_t>(124 + 4 * c + (period >> 8)), static_cast<uint8_t>(period & 0xFF),
                  static_cast<uint8_t>(62 + 2 * c + (f / 5) % 2)});
  }
  return bytes;
}

class PictureProgram : public ::testing::Test {
 protected:
  testing::TempFolder dir;

  testing::PngImage render(const std::string& svg) { return testing::render_svg(dir / svg); }
};

// 120 frames: channel 2 plays A4 (period 412) for the first 60 at the
// loudest level, channel 4 C4 (period 694) for the last 60.
const char* const kTwoNotes = "0000000000 20 859C 011F 43 3F 3B 42 8EB6 031F 47 3F 3B 46";

TEST_F(PictureProgram, ALoneNoteLandsAtItsRowInItsChannelsColour) {
  SKIP_WITHOUT_RENDERER();
  write_file(dir / "two.bin", hex(kTwoNotes));
  const testing::Run run = dump(dir.path(), {"--svg", "two.svg", "two.bin"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string svg = text_of(dir / "two.svg");
  const auto image = render("two.svg");
  EXPECT_EQ(image.width, 1400);
  EXPECT_EQ(image.height, 640);
  const int a4 = static_cast<int>(row_of(svg, "A4"));
  const int c4 = static_cast<int>(row_of(svg, "C4"));
  EXPECT_GT(c4 - a4, 100) << "nine semitones apart";
  EXPECT_TRUE(near(image.at(x_of(30, 120), a4), kGreen))
      << ::testing::PrintToString(image.at(x_of(30, 120), a4));
  EXPECT_TRUE(near(image.at(x_of(90, 120), c4), kOrange))
      << ::testing::PrintToString(image.at(x_of(90, 120), c4));
  // Nothing at the rows next to them, nor where the other note is.
  for (const char* other : {"G#4", "A#4"}) {
    EXPECT_LT(ink(image.at(x_of(30, 120), static_cast<int>(row_of(svg, other)))), 30) << other;
  }
  EXPECT_LT(ink(image.at(x_of(90, 120), a4)), 30);
  EXPECT_LT(ink(image.at(x_of(30, 120), c4)), 30);
}

TEST_F(PictureProgram, ALouderNoteIsDrawnStronger) {
  SKIP_WITHOUT_RENDERER();
  // Channel 1 holds B3 (period 725): level 31 for 60 frames, then 19 for 60,
  // then level 0 (keyed on but silent) for 60.
  write_file(dir / "loud.bin", hex("0000000000 20 82D5 001F 41 3F 3B 0013 3F 3B 0000 3F 3B 40"));
  ASSERT_EQ(dump(dir.path(), {"--svg", "loud.svg", "loud.bin"}).status, 0);
  const std::string svg = text_of(dir / "loud.svg");
  const auto image = render("loud.svg");
  const int row = static_cast<int>(row_of(svg, "B3"));
  const auto thickness = [&](int x) {
    int rows = 0;
    for (int y = row - 20; y <= row + 20; ++y) {
      rows += ink(image.at(x, y)) > 60 ? 1 : 0;
    }
    return rows;
  };
  const int loud = x_of(30, 180);
  const int quiet = x_of(90, 180);
  const int silent = x_of(150, 180);
  EXPECT_TRUE(near(image.at(loud, row), kRed));
  EXPECT_GT(ink(image.at(loud, row)), ink(image.at(quiet, row)) + 120) << "visibly stronger";
  EXPECT_GT(thickness(loud), thickness(quiet) + 2) << "and thicker";
  EXPECT_GT(thickness(quiet), 0);
  // A key-on at level 0 is an outline: its middle is empty, its edges are not.
  EXPECT_LT(ink(image.at(silent, row)), 30);
  EXPECT_GT(thickness(silent), 1);
}

/// A log with one part of each lane in turn, 60 frames each, after a channel
/// 1 note that sounds throughout: samples with the DAC on (frames 60 to 119),
/// a PSG tone (180 to 239), the noise (240 to 299), channel 6 as FM (300 to 359).
template <typename Log>
void lanes_song(Log& log, const std::function<void(Log&)>& frame) {
  log.write(0, 0xB0, 7);
  log.write(0, 0x40, 0);
  log.write(0, 0xA4, 0x22);
  log.write(0, 0xA0, 0x69);
  log.write(0, 0x28, 0xF0);
  for (int f = 0; f < 420; ++f) {
    if (f == 60) log.write(0, 0x2B, 0x80);
    if (f >= 60 && f < 120) {
      for (int s = 0; s < 10; ++s) log.write(0, 0x2A, 0x80 + s);
    }
    if (f == 120) log.write(0, 0x2B, 0x00);
    if (f == 180) log.psg(0x90);  // tone 0 at full volume
    if (f == 240) {
      log.psg(0x9F);  // tone 0 silent
      log.psg(0xF2);  // noise at volume 2
    }
    if (f == 300) {
      log.psg(0xFF);
      log.write(0, 0x28, 0xF6);
    }
    if (f == 360) log.write(0, 0x28, 0x06);
    frame(log);
  }
}

void expect_lanes(const testing::PngImage& image, const std::string& svg) {
  struct Lane {
    const char* name;
    int from;
    int to;
  };
  for (const Lane& lane : {Lane{"ch6 DAC", 60, 120}, Lane{"PSG tones", 180, 240}, Lane{"PSG noise", 240, 300},
                           Lane{"ch6 FM", 300, 360}}) {
    const int y = static_cast<int>(row_of(svg, lane.name));
    for (int f = 5; f < 420; f += 10) {
      const bool plays = f >= lane.from && f < lane.to;
      EXPECT_EQ(near(image.at(x_of(f, 420), y), kLaneGrey), plays) << lane.name << " at frame " << f;
    }
  }
}

TEST_F(PictureProgram, LanesOfALogDrawnDirectlyShowWhatTheStreamLeavesOut) {
  SKIP_WITHOUT_RENDERER();
  tools::LogWriter gym;
  lanes_song<tools::LogWriter>(gym, [](tools::LogWriter& log) { log.frame_end(); });
  write_file(dir / "lanes.gym", gym.bytes());
  tools::VgmWriter vgm;
  lanes_song<tools::VgmWriter>(vgm, [](tools::VgmWriter& log) { log.wait(735); });
  vgm.end();
  write_file(dir / "lanes.vgz", tools::gzipped(vgm.bytes()));
  for (const char* log : {"lanes.gym", "lanes.vgz"}) {
    const testing::Run run = dump(dir.path(), {"--svg", "lanes.svg", log});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = text_of(dir / "lanes.svg");
    const auto image = render("lanes.svg");
    expect_lanes(image, svg);
    // Channel 1's note, from the stream the log converts to, sounds throughout.
    const int row = static_cast<int>(row_of(svg, "B3"));
    EXPECT_TRUE(near(image.at(x_of(200, 420), row), kRed)) << log;
  }
  // From a pipe too.
  const std::vector<uint8_t> vgz = read_file(dir / "lanes.vgz");
  ASSERT_EQ(dump(dir.path(), {"--svg", "piped.svg", "-"}, std::string(vgz.begin(), vgz.end())).status, 0);
  const auto piped = render("piped.svg");
  expect_lanes(piped, text_of(dir / "piped.svg"));
}

TEST_F(PictureProgram, TheExampleVgzShowsItsDrum) {
  SKIP_WITHOUT_RENDERER();
  ASSERT_EQ(dump(dir.path(), {"--svg", "tune.svg", CONVRT_SOURCE_DIR "/examples/tune.vgz"}).status, 0);
  const std::string svg = text_of(dir / "tune.svg");
  EXPECT_NE(svg.find(">tune.vgz \u00b7 Example Tune"), std::string::npos);
  const auto image = render("tune.svg");
  const int y = static_cast<int>(row_of(svg, "ch6 DAC"));
  int grey = 0;
  for (int x = 60; x < 1384; ++x) {
    grey += near(image.at(x, y), kLaneGrey) ? 1 : 0;
  }
  EXPECT_GT(grey, 100) << "a drum every half second";
  EXPECT_LT(grey, 1000);
}

/// What every picture must be: whole, within the bound, and rendered at its size.
void expect_picture(const std::string& path, int width, int height) {
  const std::string svg = text_of(path);
  EXPECT_EQ(svg.rfind("<svg ", 0), 0U) << path;
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << path;
  EXPECT_LE(svg.size(), kBound) << path;
  if (testing::have_rsvg_convert()) {
    // The largest are rendered at a tenth of their size, which is enough to
    // show they are whole.
    const double zoom = width * height > 4'000'000 ? 0.1 : 1;
    const testing::PngImage image = testing::render_svg(path, zoom);
    EXPECT_EQ(image.width, static_cast<int>(width * zoom)) << path;
    EXPECT_EQ(image.height, static_cast<int>(height * zoom)) << path;
  }
}

TEST_F(PictureProgram, EveryOptionGivesAWholePictureWithinTheBound) {
  // A real-sized song: 10 minutes, a change on some channel every frame.
  write_file(dir / "song.bin", song_stream(36'000));
  struct Case {
    std::vector<std::string> options;
    int width;
    int height;
    const char* window;  ///< What the title says of the window, if any.
  };
  const Case cases[] = {
      {{}, 1400, 640, nullptr},
      {{"--width", "200"}, 200, 640, nullptr},
      {{"--width", "20000"}, 20000, 640, nullptr},
      {{"--height", "200"}, 1400, 200, nullptr},
      {{"--height", "10000", "--width", "20000"}, 20000, 10000, nullptr},
      {{"--from", "1:00", "--to", "1:10.5"}, 1400, 640, "1:00.00 to 1:10.50 of "},
      {{"--from", "0", "--to", "0.1"}, 1400, 640, "0:00.00 to 0:00.10 of "},  // the first six frames
      {{"--from", "599.9"}, 1400, 640, "9:59.90 to 10:00.00 of "},            // the last six
      {{"--to", "10:00"}, 1400, 640, nullptr},                                // the end is the whole song
      {{"--to", "99:00"}, 1400, 640, nullptr},                                // past the end: the end
      {{"--from", "9:59.99", "--width", "20000"}, 20000, 640, "9:59.98 to 10:00.00 of "},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--svg", "out.svg", "song.bin"});
    const testing::Run run = dump(dir.path(), args);
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(c.options) << run.err;
    expect_picture(dir / "out.svg", c.width, c.height);
    const std::string svg = text_of(dir / "out.svg");
    EXPECT_NE(svg.find(c.window != nullptr ? std::string(c.window) + "10:00.00, 36000 frames"
                                           : "\">10:00.00, 36000 frames"),
              std::string::npos)
        << ::testing::PrintToString(c.options);
  }
}

TEST_F(PictureProgram, AnEmptyWindowOrABadOptionIsAUsageError) {
  write_file(dir / "song.bin", song_stream(600));  // 10 seconds
  write_file(dir / "out.svg", {'o', 'l', 'd'});
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--from", "0:10", "--svg", "out.svg", "song.bin"},
       "song.bin: --from 0:10.00 is at or past the end, 0:10.00"},
      {{"--from", "1:00", "--svg", "out.svg", "song.bin"}, "is at or past the end, 0:10.00 (600 frames)"},
      {{"--from", "5", "--to", "5", "--svg", "out.svg", "song.bin"},
       "--from 0:05.00 is not before --to 0:05.00"},
      {{"--from", "6", "--to", "5.5", "--svg", "out.svg", "song.bin"}, "is not before --to"},
      {{"--from", "0:5", "--svg", "out.svg", "song.bin"}, "--from takes a time as m:ss or seconds"},
      {{"--to", "1:60", "--svg", "out.svg", "song.bin"}, "--to takes a time"},
      {{"--to", "-1", "--svg", "out.svg", "song.bin"}, "--to takes a time"},
      {{"--to", "", "--svg", "out.svg", "song.bin"}, "--to takes a time"},
      {{"--to", "1e3", "--svg", "out.svg", "song.bin"}, "--to takes a time"},
      {{"--svg", "out.svg", "song.bin", "--from"}, "--from takes a time"},
      {{"--width", "199", "--svg", "out.svg", "song.bin"},
       "--width takes a number of pixels from 200 to 20000"},
      {{"--width", "20001", "--svg", "out.svg", "song.bin"}, "--width takes"},
      {{"--height", "10001", "--svg", "out.svg", "song.bin"},
       "--height takes a number of pixels from 200 to 10000"},
      {{"--height", "199", "--svg", "out.svg", "song.bin"}, "--height takes"},
      {{"--width", "300", "--width", "300", "--svg", "out.svg", "song.bin"}, "--width given twice"},
      {{"--width", "300", "song.bin"}, "--width goes with --svg"},
      {{"--from", "1", "--summary", "song.bin"}, "--from goes with --svg"},
      {{"--as-log", "--check", "song.bin"}, "--as-log goes with --svg or --summary"},
      {{"--as-log", "--as-stream", "--svg", "out.svg", "song.bin"}, "one of --as-log and --as-stream"},
      {{"--loops", "1", "--svg", "out.svg", "song.bin"},
       "song.bin is an event stream, and --loops plays a log's loop"},
  };
  for (const Case& c : cases) {
    const testing::Run run = dump(dir.path(), c.args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_EQ(read_file(dir / "out.svg"), std::vector<uint8_t>({'o', 'l', 'd'}))
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(PictureProgram, StreamOrLogByTheFirstBytesOrAsTold) {
  const std::vector<uint8_t> stream = testing::convert_log(testing::complete_run_log());
  write_file(dir / "run.bin", stream);
  write_file(dir / "run.gym", testing::complete_run_log());
  write_file(dir / "zeros.gym", hex("0000000000 00 0128F0 00"));  // five frame ends then a frame end: a log
  write_file(dir / "preamble.bin", hex("0000000000"));            // the preamble alone: a stream
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* what;  ///< In the summary's first line, or the error.
  };
  const Case cases[] = {
      {{"--summary", "run.bin"}, 0, "run.bin: an event stream"},
      {{"--summary", "run.gym"}, 0, "run.gym: a GYM log, converted as convrt would"},
      {{"--summary", "zeros.gym"}, 0, "zeros.gym: a GYM log"},
      {{"--summary", "preamble.bin"}, 0, "preamble.bin: an event stream"},
      {{"--summary", "--as-log", "run.bin"}, 0, "run.bin: a GYM log"},
      {{"--summary", "--as-stream", "run.gym"}, 1, "run.gym: malformed stream"},
      {{"--svg", "x.svg", "--as-stream", "run.gym"}, 1, "run.gym: malformed stream"},
  };
  for (const Case& c : cases) {
    const testing::Run run = dump(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.what), std::string::npos)
        << ::testing::PrintToString(c.args) << run.out << run.err;
  }
  // A log summed up counts the stream convrt makes of it, and the log's frame ends.
  const testing::Run log = dump(dir.path(), {"--summary", "run.gym"});
  const testing::Run converted = dump(dir.path(), {"--summary", "run.bin"});
  // (Then the log's own channels are counted.)
  const size_t counts = log.out.find("The log's FM channels");
  ASSERT_NE(counts, std::string::npos) << log.out;
  EXPECT_EQ(log.out.substr(log.out.find("bytes"), counts - log.out.find("bytes")),
            converted.out.substr(converted.out.find("bytes")));
  EXPECT_NE(log.out.find("log      44 frame ends, the last one implicit (0:00.73)"), std::string::npos)
      << log.out;
}

/// A VGZ of a key-on, a loop point, a frame and a key-off.
std::vector<uint8_t> looping_vgz() {
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.mark_loop();
  writer.wait(735 * 40);
  writer.write(0, 0x28, 0x00);
  writer.end();
  return tools::gzipped(writer.bytes());
}

TEST_F(PictureProgram, LoopsAndTheirWarningsAsForTheRawLog) {
  write_file(dir / "song.vgz", looping_vgz());
  const testing::Run once = dump(dir.path(), {"--svg", "once.svg", "song.vgz"});
  EXPECT_EQ(once.status, 0) << once.err;
  EXPECT_EQ(once.err, dump(dir.path(), {"--raw-log", "song.vgz", "once.gym"}).err);
  EXPECT_NE(once.err.find("warning: the loop point"), std::string::npos);
  expect_picture(dir / "once.svg", 1400, 640);
  const testing::Run twice = dump(dir.path(), {"--svg", "twice.svg", "--loops", "2", "song.vgz"});
  EXPECT_EQ(twice.status, 0) << twice.err;
  EXPECT_EQ(twice.err, "");
  EXPECT_NE(text_of(dir / "once.svg").find("0:00.68, 41 frames"), std::string::npos);
  EXPECT_NE(text_of(dir / "twice.svg").find("0:02.01, 121 frames"), std::string::npos);
  const testing::Run summary = dump(dir.path(), {"--summary", "--loops", "2", "song.vgz"});
  EXPECT_NE(summary.out.find("file     song.vgz: a VGM log, gzipped, converted as convrt would"),
            std::string::npos)
      << summary.out;
  EXPECT_NE(summary.out.find("log      121 frame ends"), std::string::npos) << summary.out;
  // A pipe cannot be read again from the loop point.
  const std::vector<uint8_t> vgz = looping_vgz();
  const testing::Run piped =
      dump(dir.path(), {"--svg", "piped.svg", "--loops", "1", "-"}, std::string(vgz.begin(), vgz.end()));
  EXPECT_EQ(piped.status, 1);
  EXPECT_NE(piped.err.find("standard input: --loops reads the log again"), std::string::npos) << piped.err;
  EXPECT_FALSE(testing::exists(dir / "piped.svg"));
}

TEST_F(PictureProgram, EveryKindOfLogIsDrawn) {
  const std::vector<uint8_t> tune = read_file(CONVRT_SOURCE_DIR "/examples/tune.gym");
  std::string header(428, '\0');
  header.replace(0, 17, "GYMX<Song> & \"Co\"");
  header.replace(36, 6, "A Game");
  write_file(dir / "tune.gymx", testing::concat({{header.begin(), header.end()}, tune}));
  // Packed: the commands behind the header in zlib form, their size in it.
  uLongf size = compressBound(tune.size());
  std::vector<uint8_t> packed(size);
  ASSERT_EQ(compress(packed.data(), &size, tune.data(), tune.size()), Z_OK);
  packed.resize(size);
  for (int i = 0; i < 4; ++i) {
    header[424 + i] = static_cast<char>(tune.size() >> (8 * i));
  }
  write_file(dir / "packed.gymx", testing::concat({{header.begin(), header.end()}, packed}));
  write_file(dir / "tune.gym.gz", tools::gzipped(tune));
  write_file(dir / "tune.vgm", tools::example_tune_vgm());
  const testing::Run plain = dump(dir.path(), {"--summary", "tune.gymx"});
  const testing::Run unpacked = dump(dir.path(), {"--summary", "packed.gymx"});
  EXPECT_EQ(unpacked.out.substr(unpacked.out.find('\n')), plain.out.substr(plain.out.find('\n')));
  for (const char* log : {"tune.gymx", "packed.gymx", "tune.gym.gz", "tune.vgm",
                          CONVRT_SOURCE_DIR "/examples/tune.gym", CONVRT_SOURCE_DIR "/examples/tune.vgz"}) {
    const testing::Run run = dump(dir.path(), {"--svg", "tune.svg", log});
    ASSERT_EQ(run.status, 0) << log << run.err;
    expect_picture(dir / "tune.svg", 1400, 640);
    EXPECT_NE(text_of(dir / "tune.svg").find(">C5</text>"), std::string::npos) << log;
  }
  EXPECT_NE(text_of(dir / "tune.svg").find(">tune.vgz \u00b7 Example Tune"), std::string::npos);
  ASSERT_EQ(dump(dir.path(), {"--svg", "gymx.svg", "tune.gymx"}).status, 0);
  EXPECT_NE(text_of(dir / "gymx.svg")
                .find(">tune.gymx \u00b7 &lt;Song&gt; &amp; &quot;Co&quot; \u00b7 A Game<tspan"),
            std::string::npos);
}

}  // namespace
}  // namespace convrt
