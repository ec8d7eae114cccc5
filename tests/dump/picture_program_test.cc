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

/// A picture the program wrote, checked to be well-formed XML.
std::string svg_of(const std::string& path) {
  const std::string svg = text_of(path);
  EXPECT_EQ(testing::xml_fault(svg), std::nullopt) << path;
  return svg;
}

#define SKIP_WITHOUT_RENDERER()                                                                        \
  if (!testing::have_rsvg_convert()) {                                                                 \
    GTEST_SKIP()                                                                                       \
        << "rsvg-convert is not on the PATH (Debian: apt-get install librsvg2-bin): the pictures are " \
           "not rendered, so their pixels are not checked";                                            \
  }

/// The middle of the row or lane a label names: its text's baseline is 0.3
/// of its size below it.
double row_of(const std::string& svg, const std::string& label) {
  const std::regex pattern(
      "y=\"([0-9.]+)\" text-anchor=\"end\" font-size=\"([0-9.]+)\" fill=\"#[0-9a-f]+\">" + label + "</text>");
  std::smatch m;
  if (!std::regex_search(svg, m, pattern)) {
    ADD_FAILURE() << "no label " << label;
    return 0;
  }
  return std::stod(m[1]) - 0.3 * std::stod(m[2]);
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
  const std::string svg = svg_of(dir / "two.svg");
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

/// A stream of `frames` frames: channel 2 at A4 (period 412), loudest,
/// keyed on at frame 0 and again every `every` frames with no key-off
/// between, then off in the last frame.
std::vector<uint8_t> restruck_stream(int frames, int every) {
  std::vector<uint8_t> bytes = hex("0000000000 20 859C 011F 43");
  for (int f = every; f < frames; f += every) {
    bytes.insert(bytes.end(), {static_cast<uint8_t>(32 + every - 1), 0x43});
  }
  // The key-off in the last frame, which the stream ends with.
  const int last = (frames - 1) / every * every;
  EXPECT_GE(frames - last, 2) << "a strike in the last frame";
  bytes.insert(bytes.end(), {static_cast<uint8_t>(32 + frames - last - 2), 0x42});
  return bytes;
}

TEST_F(PictureProgram, EveryStrikeOfANoteStartsAVisibleBar) {
  SKIP_WITHOUT_RENDERER();
  struct Case {
    int width;
    int frames;
    int every;  ///< Frames between strikes.
  };
  // Frames from 11 pixels wide down to 1.24 (the first three), and a note
  // whose strikes are 9 pixels apart on frames a third of a pixel wide.
  const Case cases[] = {{1400, 120, 24}, {1400, 240, 2}, {200, 100, 2}, {300, 600, 24}, {1400, 999, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.width << " pixels, " << c.frames << " frames, struck every " << c.every);
    write_file(dir / "struck.bin", restruck_stream(c.frames, c.every));
    const testing::Run run =
        dump(dir.path(), {"--width", std::to_string(c.width), "--svg", "struck.svg", "struck.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = render("struck.svg");
    const int y = static_cast<int>(row_of(svg_of(dir / "struck.svg"), "A4"));
    const double frame = (c.width - 76.0) / c.frames;
    const int full = ink({kGreen[0], kGreen[1], kGreen[2], 255});
    for (int f = c.every; f < c.frames; f += c.every) {
      const double x = 60 + f * frame;
      // Before the strike a pixel column is clear (a tick's grey line may
      // cross it) and the bar before it was there, in full where the note
      // spans three pixels; in two, the gap's pixel is at least lighter.
      const bool roomy = frame * c.every >= 3;
      int gap = full;
      for (int px = static_cast<int>(x) - (roomy ? 1 : 2); px <= static_cast<int>(x) - (roomy ? 1 : 0);
           ++px) {
        gap = std::min(gap, ink(image.at(px, y)));
      }
      int most = 0;
      for (int px = static_cast<int>(x - frame * c.every); px < static_cast<int>(x); ++px) {
        most = std::max(most, ink(image.at(px, y)));
      }
      EXPECT_GT(most, full * (roomy ? 9 : 5) / 10) << "no bar before the strike of frame " << f;
      EXPECT_LT(gap, roomy ? full * 3 / 10 : most * 6 / 10)
          << "no gap at the strike of frame " << f << ", x " << x;
    }
  }
}

/// Whether a pixel shows a colour: it is a mix of white and the colour, with
/// more than a little of the colour.
bool tinted(const std::array<int, 4>& pixel, const std::array<int, 3>& colour) {
  const double share =
      std::min(1.0, ink(pixel) / static_cast<double>(ink({colour[0], colour[1], colour[2], 255})));
  for (size_t i = 0; i < 3; ++i) {
    if (std::abs(pixel[i] - (255 + share * (colour[i] - 255))) > 30) {
      return false;
    }
  }
  return share > 0.15;
}

TEST_F(PictureProgram, TwoChannelsOnOneNoteAreBothSeen) {
  SKIP_WITHOUT_RENDERER();
  // 120 frames: channels 1 and 2 both on A4 (period 412, and 411, another
  // period of the same note) for the first 60, then channel 1 alone.
  write_file(dir / "unison.bin", hex("0000000000 20 819C 001F 41 859B 011F 43 3F 3B 42 3F 3B 40"));
  ASSERT_EQ(dump(dir.path(), {"--svg", "unison.svg", "unison.bin"}).status, 0);
  const std::string svg = svg_of(dir / "unison.svg");
  EXPECT_NE(svg.find(">unison: the row split</text>"), std::string::npos) << "the legend says how";
  const auto image = render("unison.svg");
  const int row = static_cast<int>(row_of(svg, "A4"));
  const auto rows_of = [&](int x, const std::array<int, 3>& colour) {
    std::vector<int> ys;
    for (int y = row - 20; y <= row + 20; ++y) {
      if (tinted(image.at(x, y), colour)) {
        ys.push_back(y);
      }
    }
    return ys;
  };
  const std::vector<int> red = rows_of(x_of(30, 120), kRed);
  const std::vector<int> green = rows_of(x_of(30, 120), kGreen);
  ASSERT_GE(red.size(), 3U) << "channel 1 in unison";
  ASSERT_GE(green.size(), 3U) << "channel 2 in unison";
  EXPECT_LT(red.back(), green.front()) << "each in a part of its own, channel 1 above";
  const std::vector<int> alone = rows_of(x_of(90, 120), kRed);
  EXPECT_GE(alone.size(), red.size() + green.size() - 1) << "alone, the whole of the row";
  EXPECT_TRUE(rows_of(x_of(90, 120), kGreen).empty());
}

TEST_F(PictureProgram, AHeldSilentKeyOnIsAThinOutlineOfItsOwn) {
  SKIP_WITHOUT_RENDERER();
  // 240 frames: channel 2 keyed on at level 0 on A4 throughout; channel 3
  // plays A4 loudest over it from frame 60 to 120, channel 4 C4 throughout.
  write_file(dir / "held.bin", hex("0000000000 20 859C 0100 43 8EB6 031F 47 3F 3B 899C 021F 45 3F 3B 44 "
                                   "3F 3F 3F 3B 42 46"));
  ASSERT_EQ(dump(dir.path(), {"--svg", "held.svg", "held.bin"}).status, 0);
  const std::string svg = svg_of(dir / "held.svg");
  const auto image = render("held.svg");
  const int a4 = static_cast<int>(row_of(svg, "A4"));
  const int c4 = static_cast<int>(row_of(svg, "C4"));
  const auto extent = [&](int x, int row, const std::array<int, 3>& colour) {
    int top = INT32_MAX;
    int bottom = INT32_MIN;
    for (int y = row - 25; y <= row + 25; ++y) {
      if (tinted(image.at(x, y), colour)) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    return std::pair{top, bottom};
  };
  const auto [loud_top, loud_bottom] = extent(x_of(30, 240), c4, kOrange);
  ASSERT_LT(loud_top, loud_bottom);
  for (const int frame : {5, 30, 150, 235}) {
    SCOPED_TRACE(frame);
    const int x = x_of(frame, 240);
    const auto [top, bottom] = extent(x, a4, kGreen);
    ASSERT_LE(top, bottom) << "the outline is seen";
    EXPECT_LE(bottom - top, (loud_bottom - loud_top) / 2) << "thin: no taller than half the loudest bar";
    EXPECT_LT(ink(image.at(x, (top + bottom) / 2)), 30) << "and hollow";
    EXPECT_LT(ink(image.at(x, a4 - 10)), 30);
    EXPECT_LT(ink(image.at(x, a4 + 10)), 30);
  }
  // Over channel 3's bar, a line greener than its blue.
  const int x = x_of(90, 240);
  bool seen = false;
  for (int y = a4 - 4; y <= a4 + 4; ++y) {
    const auto pixel = image.at(x, y);
    seen = seen || (ink(pixel) > 200 && pixel[1] - pixel[2] > 0x63 - 0xd8 + 50);
  }
  EXPECT_TRUE(seen) << "the outline over the bar of channel 3";
}

TEST_F(PictureProgram, ALouderNoteIsDrawnStronger) {
  SKIP_WITHOUT_RENDERER();
  // Channel 1 holds B3 (period 725): level 31 for 60 frames, then 19 for 60,
  // then level 0 (keyed on but silent) for 60.
  write_file(dir / "loud.bin", hex("0000000000 20 82D5 001F 41 3F 3B 0013 3F 3B 0000 3F 3B 40"));
  ASSERT_EQ(dump(dir.path(), {"--svg", "loud.svg", "loud.bin"}).status, 0);
  const std::string svg = svg_of(dir / "loud.svg");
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
    const std::string svg = svg_of(dir / "lanes.svg");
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
  expect_lanes(piped, svg_of(dir / "piped.svg"));
}

TEST_F(PictureProgram, TheExampleVgzShowsItsDrum) {
  SKIP_WITHOUT_RENDERER();
  ASSERT_EQ(dump(dir.path(), {"--svg", "tune.svg", CONVRT_SOURCE_DIR "/examples/tune.vgz"}).status, 0);
  const std::string svg = svg_of(dir / "tune.svg");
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
  const std::string svg = svg_of(path);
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
    const char* time;  ///< What the title says of the window and the song's length.
  };
  const char* const kWhole = "10:00.00, 36000 frames";
  const Case cases[] = {
      {{}, 1400, 640, kWhole},
      {{"--width", "200"}, 200, 640, "10:00.00,\u2026"},  // cut at a word to fit beside the name
      {{"--width", "20000"}, 20000, 640, kWhole},
      {{"--height", "200"}, 1400, 200, kWhole},
      {{"--height", "10000", "--width", "20000"}, 20000, 10000, kWhole},
      {{"--from", "1:00", "--to", "1:10.5"}, 1400, 640, "1:00.00 to 1:10.50 of 10:00.00, 36000 frames"},
      {{"--from", "0", "--to", "0.1"},
       1400,
       640,
       "0:00.00 to 0:00.10 of 10:00.00, 36000 frames"},                                   // six frames
      {{"--from", "599.9"}, 1400, 640, "9:59.90 to 10:00.00 of 10:00.00, 36000 frames"},  // the last six
      {{"--to", "10:00"}, 1400, 640, kWhole},  // the end is the whole song
      {{"--to", "99:00"}, 1400, 640, kWhole},  // past the end: the end
      {{"--from", "9:59.99", "--width", "20000"},
       20000,
       640,
       "9:59.98 to 10:00.00 of 10:00.00, 36000 frames"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--svg", "out.svg", "song.bin"});
    const testing::Run run = dump(dir.path(), args);
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(c.options) << run.err;
    expect_picture(dir / "out.svg", c.width, c.height);
    const std::string svg = svg_of(dir / "out.svg");
    EXPECT_NE(svg.find(" fill=\"#555555\">" + std::string(c.time) + "</text>"), std::string::npos)
        << ::testing::PrintToString(c.options);
  }
}

/// A GYMX header of 428 bytes with a song's title and game (32 bytes each at
/// most), the commands unpacked.
std::string gymx_header(const std::string& title, const std::string& game) {
  std::string header(428, '\0');
  header.replace(0, 4 + title.size(), "GYMX" + title);
  header.replace(36, game.size(), game);
  return header;
}

/// A text of a picture and the room it takes, measured with a fixed advance
/// per character: 0.6 of its font size, 0.7 in bold; from 0.8 of the size
/// above its baseline to 0.2 below.
struct TextBox {
  std::string text;
  double left;
  double top;
  double right;
  double bottom;
};

std::vector<TextBox> text_boxes(const std::string& svg) {
  static const std::regex text("<text ([^>]*)>([^<]*)</text>");
  static const std::regex entity("&[a-z]+;");
  const auto attribute = [](const std::string& attributes,
                            const std::string& name) -> std::optional<std::string> {
    const std::regex pattern("(^| )" + name + "=\"([^\"]*)\"");
    std::smatch m;
    if (std::regex_search(attributes, m, pattern)) {
      return m[2].str();
    }
    return std::nullopt;
  };
  std::vector<TextBox> boxes;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1].str();
    const std::string content = std::regex_replace((*it)[2].str(), entity, "&");
    const double characters = static_cast<double>(std::count_if(
        content.begin(), content.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
    const double size = std::stod(attribute(attributes, "font-size").value_or("12"));
    const bool bold = attribute(attributes, "font-weight") == "bold";
    const double width = characters * size * (bold ? 0.7 : 0.6);
    const double x = std::stod(*attribute(attributes, "x"));
    const double y = std::stod(*attribute(attributes, "y"));
    const std::string anchor = attribute(attributes, "text-anchor").value_or("start");
    const double left = anchor == "end" ? x - width : anchor == "middle" ? x - width / 2 : x;
    boxes.push_back({content, left, y - 0.8 * size, left + width, y + 0.2 * size});
  }
  return boxes;
}

TEST_F(PictureProgram, EveryTextFitsTheCanvasAndNoneTouchesAnother) {
  // A log (with lanes), its title long; a stream over the widest range of
  // notes, in tenths of seconds; and ten minutes of a busy song.
  const std::vector<uint8_t> tune = read_file(CONVRT_SOURCE_DIR "/examples/tune.gym");
  const std::string header =
      gymx_header("A Very Long Song Title With Many", "Words & Another Game's \"Name\" 2");
  write_file(dir / "a_log_with_a_long_name.gymx", testing::concat({{header.begin(), header.end()}, tune}));
  write_file(dir / "widest.bin", hex("0000000000 20 8001 001F 41 8FFF 031F 47 3F 3F 3F 20 40 46"));
  write_file(dir / "song.bin", song_stream(36'000));
  const std::vector<std::vector<std::string>> inputs = {
      {"a_log_with_a_long_name.gymx"}, {"--to", "0.5", "widest.bin"}, {"song.bin"}};
  const std::pair<int, int> sizes[] = {{200, 200}, {200, 10'000}, {20'000, 200}, {457, 263}, {1400, 640}};
  for (const auto& [width, height] : sizes) {
    for (const std::vector<std::string>& input : inputs) {
      SCOPED_TRACE(::testing::Message() << width << " x " << height << " " << input.back());
      std::vector<std::string> args = {
          "--width", std::to_string(width), "--height", std::to_string(height), "--svg", "texts.svg"};
      args.insert(args.end(), input.begin(), input.end());
      const testing::Run run = dump(dir.path(), args);
      ASSERT_EQ(run.status, 0) << run.err;
      if (width * height <= 4'000'000) {
        expect_picture(dir / "texts.svg", width, height);
      }
      const std::vector<TextBox> boxes = text_boxes(svg_of(dir / "texts.svg"));
      ASSERT_GT(boxes.size(), 20U);
      for (size_t i = 0; i < boxes.size(); ++i) {
        const TextBox& a = boxes[i];
        EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= width && a.bottom <= height)
            << "\"" << a.text << "\" at " << a.left << "," << a.top << " to " << a.right << "," << a.bottom;
        for (size_t j = i + 1; j < boxes.size(); ++j) {
          const TextBox& b = boxes[j];
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              << "\"" << a.text << "\" and \"" << b.text << "\" overlap at " << b.left << "," << b.top;
        }
      }
    }
  }
}

TEST_F(PictureProgram, NamesAndTagsXmlForbidsAreShownAsText) {
  // A name with U+FFFE and a lone surrogate, a GD3 tag with U+FFFF and a control.
  tools::VgmWriter vgm;
  vgm.write(0, 0x28, 0xF0);
  vgm.wait(735 * 10);
  vgm.tags({"Song\xef\xbf\xbf\x01", "", "Game", "", "", "", "", "", "", "", ""});
  vgm.end();
  const std::string name = "odd\xef\xbf\xbe\xed\xa0\x80.vgm";
  write_file(dir / name, vgm.bytes());
  const testing::Run run = dump(dir.path(), {"--svg", "odd.svg", name});
  ASSERT_EQ(run.status, 0) << run.err;
  expect_picture(dir / "odd.svg", 1400, 640);
  const std::string svg = svg_of(dir / "odd.svg");
  EXPECT_NE(svg.find(">odd\\uFFFE\\xED\\xA0\\x80.vgm \u00b7 Song\\uFFFF\\x01 \u00b7 Game</text>"),
            std::string::npos)
      << svg.substr(0, 600);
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
  EXPECT_NE(svg_of(dir / "once.svg").find("0:00.68, 41 frames"), std::string::npos);
  EXPECT_NE(svg_of(dir / "twice.svg").find("0:02.01, 121 frames"), std::string::npos);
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
  std::string header = gymx_header("<Song> & \"Co\"", "A Game");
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
    EXPECT_NE(svg_of(dir / "tune.svg").find(">C5</text>"), std::string::npos) << log;
  }
  EXPECT_NE(svg_of(dir / "tune.svg").find(">tune.vgz \u00b7 Example Tune"), std::string::npos);
  ASSERT_EQ(dump(dir.path(), {"--svg", "gymx.svg", "tune.gymx"}).status, 0);
  EXPECT_NE(svg_of(dir / "gymx.svg")
                .find(">tune.gymx \u00b7 &lt;Song&gt; &amp; &quot;Co&quot; \u00b7 A Game</text>"),
            std::string::npos);
}

}  // namespace
}  // namespace convrt
