// Replays and sounds as users meet them: the real convrt-dump writing VGM
// logs and WAVs, the real convrt-batch converting the replays back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_log.h"
#include "log_writer.h"
#include "support/channel_logs.h"
#include "support/fixtures.h"
#include "support/program_runner.h"
#include "support/random_log.h"
#include "support/reference_conversion.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using Bytes = std::vector<uint8_t>;

// Runs the inspector with `folder` as its working folder: the tests pass relative names such as
// "streams/music.bin" and then look for the results under `dir`. Status, standard output and
// standard error come back in the Run, so a caller that ignores the Run has checked nothing.
testing::Run dump(const std::string& folder, const std::vector<std::string>& args) {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", args);
}

// The counterpart of dump(): what dump() writes as a replay is turned back into a stream here, so
// a round trip crosses two separate programs.
testing::Run batch(const std::string& folder, const std::vector<std::string>& args) {
  return testing::run_program_at(CONVRT_BATCH_BINARY, folder, "", args);
}

// Does no bounds check, so the caller must know that `at + 3` lies inside `b`. The top byte is
// cast before its shift because as a plain int a byte of 128 or more would be moved into the sign
// bit.
uint32_t le32(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

/// The texts of a VGM's GD3 tag, read as ASCII.
std::vector<std::string> gd3_texts(const Bytes& vgm) {
  // A VGM stores this offset relative to the field itself, so 0x14 is added back: a stored 0x100
  // means that the tag starts at 0x114.
  const size_t at = 0x14 + le32(vgm, 0x14);
  EXPECT_EQ(std::string(vgm.begin() + static_cast<long>(at), vgm.begin() + static_cast<long>(at) + 4),
            "Gd3 ");
  // Starts with one empty text to append to; each zero unit then opens the next one.
  std::vector<std::string> texts(1);
  // The 12 bytes skipped are the magic, the version and the length, four bytes each. The loop
  // stops once a twelfth entry has been opened, that is after eleven terminated texts, or earlier
  // where the file ends.
  for (size_t i = at + 12; i + 1 < vgm.size() && texts.size() <= 11; i += 2) {
    const int unit = vgm[i] | vgm[i + 1] << 8;
    if (unit == 0) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(unit < 128 ? unit : '?');
    }
  }
  // Drops the entry opened by the last terminator. In a tag cut short it drops the unterminated
  // text instead, so the count falls below eleven and the caller's size check notices.
  texts.pop_back();
  return texts;
}

// Code bytes as the format gives them.
enum Kind { kLevel = 0, kAttack = 5, kDecay1 = 10, kDecay2 = 15, kSustain = 20, kRelease = 25 };

/// A stream of one held note on channel 1 at `period` and `level`: struck at
/// the first frame, off after `on` frames, then `after` frames more, the
/// last a change of channel 2's level.
Bytes one_note(int period, int level, int on, int after) {
  // Five zero bytes of preamble put the first marker at offset 5 and the two period bytes at
  // offsets 6 and 7. WarningsNameTheFirstEventNoLogGives patches those two by index, so keep this
  // layout.
  Bytes s(5, 0);
  // Needs n of at least 1. A marker of 32 to 62 stands for 1 to 31 frames before a record, and 63
  // for 31 frames with none. So frames(60) writes 63 and then 60, that is 31 + 29 frames, while
  // frames(31) writes the single byte 62.
  const auto frames = [&](int n) {
    // n frames ending in a record: idle markers, then a marker.
    for (; n > 31; n -= 31) {
      s.push_back(63);
    }
    s.push_back(static_cast<uint8_t>(32 + n - 1));
  };
  // This opening marker counts as a frame of its own, so the whole stream lasts 1 + on + after
  // frames: 121 for one_note(period, level, 60, 60).
  s.push_back(32);
  // The period is split into its high bits, added to 128, and its low byte: 725 becomes 130 and
  // 213, since 2 × 256 + 213 = 725.
  s.insert(s.end(), {static_cast<uint8_t>(128 + (period >> 8)), static_cast<uint8_t>(period & 0xFF)});
  // Channel 1's settings go in as pairs of code byte and value. The strike, 65, comes last so that
  // the note starts with all of them in place.
  s.insert(s.end(), {kLevel, static_cast<uint8_t>(level), kAttack, 16, kSustain, 32, kRelease, 248, 65});
  // The kinds lie five apart, one code for each channel, so channel c uses kind + c - 1: channel 2
  // gets sustain code 21 and release code 26, channel 5 gets 24 and 29.
  for (int c = 2; c <= 5; ++c) {
    s.insert(s.end(),
             {static_cast<uint8_t>(kSustain + c - 1), 32, static_cast<uint8_t>(kRelease + c - 1), 8});
  }
  frames(on);
  s.push_back(64);
  frames(after);
  // The marker before this one has to end in a record, and a level on channel 2 gives it one
  // without touching the note under test.
  s.insert(s.end(), {kLevel + 1, 1});
  return s;
}

/// The left channel of a WAV of 44,100 Hz 16-bit stereo, after checking its header.
std::vector<int> left_channel(const Bytes& wav) {
  EXPECT_GE(wav.size(), 44U);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(le32(wav, 24), 44100U);
  EXPECT_EQ(wav[22], 2);   // channels
  EXPECT_EQ(wav[34], 16);  // bits
  // Holds only if the samples start right at byte 44 and run to the end of the file, which is what
  // the loop below and the tests' size sums count on.
  EXPECT_EQ(le32(wav, 40), wav.size() - 44);
  // The RIFF size leaves out its own eight bytes, the magic and the size field.
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  std::vector<int> left;
  // A stereo sample takes four bytes with the left half first, so a step of four passes over the
  // right half.
  for (size_t i = 44; i + 3 < wav.size(); i += 4) {
    // The cast to 16 bits restores the sign: bytes FF FF give -1, not 65535.
    left.push_back(static_cast<int16_t>(wav[i] | wav[i + 1] << 8));
  }
  return left;
}

/// The frequency of a steady tone between two frames, by its zero crossings.
double frequency(const std::vector<int>& pcm, int from_frame, int to_frame) {
  int crossings = 0;
  // 735 samples make one frame, 44,100 ÷ 60. The window must lie inside `pcm`, as nothing here
  // checks its length.
  const size_t from = static_cast<size_t>(from_frame) * 735;
  const size_t to = static_cast<size_t>(to_frame) * 735;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    // Zero counts as positive, so a run of silence adds no crossings.
    if ((pcm[i - 1] < 0) != (pcm[i] < 0)) {
      first = crossings == 0 ? i : first;
      last = i;
      ++crossings;
    }
  }
  // n crossings enclose n - 1 half periods, so 101 crossings over 4,410 samples make 50 periods in
  // a tenth of a second: 500 Hz. With fewer than three there is not one full period to measure,
  // and the answer is 0.
  return crossings < 3 ? 0 : (crossings - 1) / 2.0 * 44100.0 / static_cast<double>(last - first);
}

// The root mean square over the half-open range of frames. `to_frame` must be greater than
// `from_frame`, or the division is by zero, and `pcm` must reach `to_frame`.
double rms(const std::vector<int>& pcm, int from_frame, int to_frame) {
  double sum = 0;
  for (size_t i = static_cast<size_t>(from_frame) * 735; i < static_cast<size_t>(to_frame) * 735; ++i) {
    sum += static_cast<double>(pcm[i]) * pcm[i];
  }
  return std::sqrt(sum / ((to_frame - from_frame) * 735.0));
}

/// The pitch the picture names for a period, worked from the chip's clock
/// apart from the program: fnum × 2^(block − 1) × clock ÷ 2^20 ÷ 144 with
/// the period plus one about 111875 × 32 ÷ (fnum × 2^(block − 1)).
double named_hertz(int period) { return 111875.0 * 32 / (period + 1) * 7670453.0 / 144 / 1048576; }

// Positive where `a` is the higher: 440 against 220 gives 12. A frequency of 0, which frequency()
// returns for silence, gives minus infinity and so fails the pitch checks instead of slipping
// through.
double semitones(double a, double b) { return 12 * std::log2(a / b); }

// GoogleTest builds a new fixture for each test, so each one works in a folder object of its own
// and may reuse names such as note.bin.
class ReplayProgram : public ::testing::Test {
 protected:
  testing::TempFolder dir;
};

// Takes streams from reference_convert, has the inspector write each as a VGM, and converts those
// with the batch program. Equal bytes at the end mean that the replay lost nothing the stream
// holds.
TEST_F(ReplayProgram, TheStreamsOfLogsComeBackThroughConvrtBatch) {
  fs::create_directory(dir / "streams");
  fs::create_directory(dir / "replays");
  std::vector<std::pair<std::string, Bytes>> streams;
  // The seed becomes part of the name, random40 to random45, so a failure message tells which log
  // to make again.
  for (uint32_t seed = 40; seed < 46; ++seed) {
    streams.emplace_back("random" + std::to_string(seed),
                         testing::reference_convert(testing::random_log(seed, 3000)));
  }
  streams.emplace_back("music",
                       testing::reference_convert(tools::bench_log(300000, tools::BenchKind::kMusic)));
  streams.emplace_back("drums",
                       testing::reference_convert(tools::bench_log(300000, tools::BenchKind::kDrums)));
  streams.emplace_back("tune", testing::reference_convert(tools::example_tune()));
  for (const auto& [name, stream] : streams) {
    write_file(dir / ("streams/" + name + ".bin"), stream);
    const testing::Run run =
        dump(dir.path(), {"--replay", "replays/" + name + ".vgm", "streams/" + name + ".bin"});
    EXPECT_EQ(run.status, 0) << name << run.err;
    // A stream that came from a log must replay without a single warning; those are kept for
    // streams that no log gives, tested further down.
    EXPECT_EQ(run.err, "") << name;
  }
  const testing::Run back = batch(dir.path(), {"-r", "-d", "back", "replays"});
  // Stops here on failure, as the comparisons below would have no files to read.
  ASSERT_EQ(back.status, 0) << back.err;
  for (const auto& [name, stream] : streams) {
    // Comparing inside EXPECT_TRUE keeps a failure down to the stream's name; EXPECT_EQ would
    // print both byte vectors.
    EXPECT_TRUE(read_file(dir / ("back/" + name + ".bin")) == stream) << name;
  }
}

TEST_F(ReplayProgram, ALogIsConvertedFirstAndItsTagsKept) {
  tools::VgmWriter vgm;
  // Algorithm 7 on channel 1, then a key-on of its four operators, held for 40 frames and followed
  // by three more after the key-off.
  vgm.write(0, 0xB0, 7);
  vgm.write(0, 0x28, 0xF0);
  vgm.wait(735 * 40);
  vgm.write(0, 0x28, 0x00);
  vgm.wait(735 * 3);
  vgm.end();
  vgm.tags({"Song", "", "Game", "", "Mega Drive", "", "Author", "", "2026", "Dumper", "Notes"});
  write_file(dir / "song.vgm", vgm.bytes());
  ASSERT_EQ(dump(dir.path(), {"--replay", "song-replay.vgm", "song.vgm"}).status, 0);
  // The expected stream is the direct conversion of the same song, so the two results differ only
  // in whether they went through a replay.
  ASSERT_EQ(batch(dir.path(), {"-o", "song.bin", "song.vgm"}).status, 0);
  ASSERT_EQ(batch(dir.path(), {"-o", "back.bin", "song-replay.vgm"}).status, 0);
  EXPECT_EQ(read_file(dir / "back.bin"), read_file(dir / "song.bin"));
  const Bytes replay = read_file(dir / "song-replay.vgm");
  EXPECT_EQ(std::string(replay.begin(), replay.begin() + 4), "Vgm ");
  EXPECT_GE(le32(replay, 0x08), 0x150U);
  EXPECT_EQ(le32(replay, 0x2C), 7670453U);
  // The end-of-file offset is relative to its own place at byte 4, hence the subtraction.
  EXPECT_EQ(le32(replay, 0x04), replay.size() - 4);
  const std::vector<std::string> tags = gd3_texts(replay);
  ASSERT_EQ(tags.size(), 11U);
  // The eleven texts are English and Japanese pairs for title, game, system and author, then date,
  // dumper and notes. That is why the texts looked at here have the indices 0, 2, 6 and 10; the
  // title alone is altered.
  EXPECT_EQ(tags[0], "Song (replay of the event stream)");
  EXPECT_EQ(tags[2], "Game");
  EXPECT_EQ(tags[6], "Author");
  EXPECT_EQ(tags[10], "Notes");

  // A stream's title is its name; the example tune in two ways comes back the same.
  write_file(dir / "tune.bin", testing::reference_convert(tools::example_tune()));
  // A bare stream carries no tags, so its file name has to serve as the title.
  ASSERT_EQ(dump(dir.path(), {"--replay", "a.vgm", "tune.bin"}).status, 0);
  EXPECT_EQ(gd3_texts(read_file(dir / "a.vgm"))[0], "tune.bin (replay of the event stream)");
  ASSERT_EQ(dump(dir.path(), {"--replay", "b.vgm", CONVRT_SOURCE_DIR "/examples/tune.vgz"}).status, 0);
  ASSERT_EQ(batch(dir.path(), {"-o", "b.bin", "b.vgm"}).status, 0);
  ASSERT_EQ(batch(dir.path(), {"-o", "tune-vgz.bin", CONVRT_SOURCE_DIR "/examples/tune.vgz"}).status, 0);
  EXPECT_EQ(read_file(dir / "b.bin"), read_file(dir / "tune-vgz.bin"));
}

TEST_F(ReplayProgram, TheReplayIsNamedByOutOrFromFile) {
  const Bytes stream = testing::reference_convert(tools::example_tune());
  fs::create_directory(dir / "songs");
  write_file(dir / "songs/song.bin", stream);
  // Without -o, beside FILE with FILE's name; with it, where it says,
  // before FILE or after; and the older form with OUT first.
  const std::vector<std::pair<std::vector<std::string>, std::string>> forms = {
      {{"--replay", "songs/song.bin"}, "songs/song.vgm"},
      {{"--replay", "songs/song.bin", "-o", "after.vgm"}, "after.vgm"},
      {{"-o", "before.vgm", "--replay", "songs/song.bin"}, "before.vgm"},
      {{"--replay", "older.vgm", "songs/song.bin"}, "older.vgm"},
  };
  for (const auto& [args, made] : forms) {
    const testing::Run run = dump(dir.path(), args);
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(args) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_TRUE(testing::exists(dir / made)) << made;
    // Converting each output back shows that the form of the command changed the name alone, not
    // what was written.
    ASSERT_EQ(batch(dir.path(), {"-o", "back.bin", made}).status, 0) << made;
    EXPECT_TRUE(read_file(dir / "back.bin") == stream) << made;
  }
  // The same stream written under two names must give the same bytes, so the output's name must
  // not find its way into the replay.
  EXPECT_EQ(read_file(dir / "songs/song.vgm"), read_file(dir / "after.vgm"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "songs"), fs::directory_iterator()), 2)
      << "song.bin and song.vgm alone";
}

// For each choice of channels, the replay converted plainly must equal the log converted with that
// choice. Without -o the replay takes the log's name, so the second list overwrites the first
// one's melody.vgm.
TEST_F(ReplayProgram, TheChannelsChosenComeBackAsConvrtBatchChoosesThem) {
  const std::vector<std::pair<std::string, Bytes>> logs = {
      {"melody", testing::channel6_melody_log()},
      {"random", testing::random_log(47, 3000)},
  };
  for (const auto& [name, log] : logs) {
    write_file(dir / (name + ".gym"), log);
    for (const std::string list : {"1,2,3,4,6", "6,5,4,3,2"}) {
      const testing::Run run = dump(dir.path(), {"--replay", "--channels", list, name + ".gym"});
      ASSERT_EQ(run.status, 0) << name << " " << list << run.err;
      ASSERT_EQ(batch(dir.path(), {"-o", "back.bin", name + ".vgm"}).status, 0);
      ASSERT_EQ(batch(dir.path(), {"--channels", list, "-o", "chosen.bin", name + ".gym"}).status, 0);
      const Bytes chosen = read_file(dir / "chosen.bin");
      EXPECT_TRUE(read_file(dir / "back.bin") == chosen) << name << " " << list;
      // Guards the comparison above: if both programs ignored --channels, their results would
      // still agree with each other.
      EXPECT_FALSE(chosen == testing::reference_convert(log)) << name << " " << list << ": no choice made";
    }
  }
}

TEST_F(ReplayProgram, WarningsNameTheFirstEventNoLogGives) {
  // The preamble with no event after it, so the warning points at offset 5, one past the last
  // byte.
  write_file(dir / "preamble.bin", Bytes(5, 0));
  testing::Run run = dump(dir.path(), {"--replay", "p.vgm", "preamble.bin"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err,
            "convrt-dump: preamble.bin: warning: offset 5: the stream is its preamble alone, and every VGM "
            "converts to a frame, which no log gives; the rest is replayed as nearly as it can be\n");
  EXPECT_TRUE(testing::exists(dir / "p.vgm"));
  Bytes damaged = one_note(725, 31, 10, 10);
  // 131 is 128 + 3, and 3 × 256 + 255 = 1023. Only the two period bytes change, so the stream
  // stays well formed and draws a warning, not a refusal.
  damaged[6] = 131;  // period 1023
  damaged[7] = 0xFF;
  write_file(dir / "damaged.bin", damaged);
  run = dump(dir.path(), {"--replay", "d.vgm", "damaged.bin"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("damaged.bin: warning: offset 6: a period the formula never gives"),
            std::string::npos)
      << run.err;
}

TEST_F(ReplayProgram, RefusalsLeaveOutAsItWas) {
  write_file(dir / "song.bin", one_note(725, 31, 10, 10));
  write_file(dir / "bad.bin", {0, 0, 0, 0, 0, 32, 200});
  write_file(dir / "out.vgm", {'o', 'l', 'd'});
  fs::create_directory(dir / "folder");
  // Seven hours: past the 4 GiB of a WAV, refused before any rendering.
  Bytes long_song = one_note(725, 31, 10, 10);
  // 1,512,000 ÷ 31 gives 48,774 idle markers, or 1,511,994 frames. At 735 × 4 bytes each that is
  // 4,445,262,360 bytes, past the 4,294,967,296 of 4 GiB.
  long_song.insert(long_song.end(), 7 * 60 * 60 * 60 / 31, 63);
  // An idle marker carries no record, so the stream still has to end with a marker and one:
  // channel 2's level, changed to 2.
  long_song.insert(long_song.end(), {32, 1, 2});
  write_file(dir / "long.bin", long_song);
  // Status 2 goes with a command line that cannot be carried out as given, 1 with a file that
  // cannot be read, written or held. song.bin lasts 21 frames, 0.35 seconds, which is why --from
  // 0:01 lies past its end.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {{"--replay", "out.vgm", "bad.bin"},
       1,
       "bad.bin: malformed stream: code byte 200 never occurs at offset 6"},
      {{"--replay", "folder", "song.bin"}, 1, "folder"},
      {{"--replay", "out.vgm"}, 2, "--replay would write out.vgm over itself: name the output with -o OUT"},
      {{"--replay"}, 2, "no file named"},
      {{"--wav", "out.vgm", "song.bin", "-o", "out.vgm"}, 2, "one file at a time"},
      {{"--kept", "--replay", "out.vgm", "song.bin"}, 2, "--kept goes with --wav"},
      {{"--from", "1", "--replay", "out.vgm", "song.bin"}, 2, "--from goes with --svg or --wav"},
      {{"--wav", "out.vgm", "song.bin", "--from", "0:01"}, 2, "--from 0:01.00 is at or past the end"},
      {{"--wav", "out.vgm", "song.bin", "--from", "0.1", "--to", "0.1"}, 2, "the window holds no frame"},
      {{"--wav", "out.vgm", "bad.bin"}, 1, "malformed stream"},
      {{"--wav", "folder", "song.bin"}, 1, "folder"},
      {{"--wav", "out.vgm", "long.bin"},
       1,
       "convrt-dump: the WAV would be longer than the 4 GiB a WAV can hold"},
  };
  for (const auto& c : cases) {
    const testing::Run run = dump(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.args) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << ::testing::PrintToString(c.args) << run.err;
    // Checked after each case, so a refusal that had already emptied or replaced out.vgm fails at
    // the arguments that caused it.
    EXPECT_EQ(read_file(dir / "out.vgm"), Bytes({'o', 'l', 'd'})) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
  }
}

TEST_F(ReplayProgram, WithoutLibgmeTheWavIsRefused) {
  write_file(dir / "song.bin", one_note(725, 31, 10, 10));
  // Uses a second build of the inspector, made without the library, so this test runs whether or
  // not the main one has it.
  const testing::Run run =
      testing::run_program_at(CONVRT_DUMP_WITHOUT_LIBGME, dir.path(), "", {"--wav", "song.wav", "song.bin"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err,
      "convrt-dump: --wav needs libgme, which this convrt-dump was built without (Debian: libgme-dev)\n");
  EXPECT_FALSE(testing::exists(dir / "song.wav"));
  // The rest works as ever.
  EXPECT_EQ(
      testing::run_program_at(CONVRT_DUMP_WITHOUT_LIBGME, dir.path(), "", {"--replay", "s.vgm", "song.bin"})
          .status,
      0);
}

#ifdef CONVRT_HAVE_LIBGME

TEST_F(ReplayProgram, ANoteSoundsAtThePitchThePictureNamesAndStopsAfterItsRelease) {
  // 725 and 88 sound as named; 799 only halving gives, so it sounds an
  // octave or more below.
  for (const int period : {725, 300, 88, 799}) {
    write_file(dir / "note.bin", one_note(period, 31, 60, 60));
    const testing::Run run = dump(dir.path(), {"--wav", "note.wav", "note.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<int> pcm = left_channel(read_file(dir / "note.wav"));
    ASSERT_EQ(pcm.size(), 121U * 735) << "the stream's frames";
    // Frames 10 to 55 lie well inside the 60 held, clear of the attack and the key-off. For 725,
    // named_hertz gives about 250 Hz.
    const double off = semitones(frequency(pcm, 10, 55), named_hertz(period));
    if (period == 799) {
      const double octaves = -off / 12;
      // Both checks together ask for one or more whole octaves down, within a quarter of a
      // semitone: 12.1 semitones below is 1.008 octaves and passes, while 0 fails the first check
      // and 6 the second.
      EXPECT_GE(octaves, 0.5) << off;
      EXPECT_LT(std::abs(octaves - std::round(octaves)), 0.25 / 12) << off;
    } else {
      EXPECT_LT(std::abs(off), 0.5) << period << ": " << off << " semitones off";
    }
    EXPECT_GT(rms(pcm, 10, 55), 1000) << period;
    // The key-off comes at frame 61, so by frame 90 the release has had almost half a second to
    // die away.
    EXPECT_LT(rms(pcm, 90, 120), 1) << period << ": silent after the key-off and its release";
  }
}

TEST_F(ReplayProgram, ALouderLevelRendersLouder) {
  double last = 0;
  for (const int level : {8, 16, 24, 31}) {
    write_file(dir / "note.bin", one_note(300, level, 60, 5));
    ASSERT_EQ(dump(dir.path(), {"--wav", "note.wav", "note.bin"}).status, 0);
    const double loudness = rms(left_channel(read_file(dir / "note.wav")), 10, 55);
    // Each step up must raise the loudness by more than half, about 3.5 dB. The first is compared
    // with 0 and so only has to sound.
    EXPECT_GT(loudness, last * 1.5) << level;
    last = loudness;
  }
}

TEST_F(ReplayProgram, AWindowIsThatPartOfTheWholeSound) {
  write_file(dir / "note.bin", one_note(300, 31, 60, 60));
  ASSERT_EQ(dump(dir.path(), {"--wav", "whole.wav", "note.bin"}).status, 0);
  // Half a second is frame 30, and 1:01 lies far beyond the song's 121 frames, about two seconds,
  // so the part runs from frame 30 to the end.
  ASSERT_EQ(dump(dir.path(), {"--from", "0.5", "--to", "1:01", "--wav", "part.wav", "note.bin"}).status, 0);
  ASSERT_EQ(dump(dir.path(), {"--to", "1", "--wav", "start.wav", "note.bin"}).status, 0);
  const Bytes whole = read_file(dir / "whole.wav");
  const Bytes part = read_file(dir / "part.wav");
  const Bytes start = read_file(dir / "start.wav");
  ASSERT_EQ(part.size(), 44 + (121 - 30) * 735 * 4U) << "--to past the end stops at the end";
  ASSERT_EQ(start.size(), 44 + 60 * 735 * 4U);
  // Byte equality requires the sound at the window's start to carry on from what came before, as
  // it does in the whole. The size checks above must hold first: std::equal reads as many bytes of
  // `whole` as `part` has.
  EXPECT_TRUE(std::equal(part.begin() + 44, part.end(), whole.begin() + 44 + 30 * 735 * 4));
  EXPECT_TRUE(std::equal(start.begin() + 44, start.end(), whole.begin() + 44));
}

TEST_F(ReplayProgram, ALogSoundsWholeOrAsItsStreamKeepsIt) {
  const std::string tune = CONVRT_SOURCE_DIR "/examples/tune.vgz";
  ASSERT_EQ(dump(dir.path(), {"--wav", "all.wav", tune}).status, 0);
  ASSERT_EQ(dump(dir.path(), {"--wav", "--kept", "kept.wav", tune}).status, 0);
  const Bytes all = read_file(dir / "all.wav");
  const Bytes kept = read_file(dir / "kept.wav");
  // As long as the log: 333 frame ends, the implicit one included.
  EXPECT_EQ(all.size(), 44 + 333 * 735 * 4U);
  EXPECT_EQ(kept.size(), all.size());
  EXPECT_NE(kept, all) << "the drum and channel 6 sound only in the log's own";
  const std::vector<int> a = left_channel(all);
  const std::vector<int> k = left_channel(kept);
  // Without a floor on loudness, two WAVs that differ only in near silence would pass the checks
  // above.
  EXPECT_GT(rms(a, 0, 300), 100);
  EXPECT_GT(rms(k, 0, 300), 100);
}

TEST_F(ReplayProgram, TheKeptSoundOfChannelsChosenIsTheReplayOfTheirStream) {
  write_file(dir / "melody.gym", testing::channel6_melody_log());
  ASSERT_EQ(batch(dir.path(), {"--channels", "1,2,3,4,6", "-o", "chosen.bin", "melody.gym"}).status, 0);
  // With no output named, the WAV takes the input's name, so this makes chosen.wav, and the run on
  // melody.gym below makes melody.wav.
  ASSERT_EQ(dump(dir.path(), {"--wav", "chosen.bin"}).status, 0);
  const testing::Run run = dump(dir.path(), {"--wav", "--kept", "--channels=1,2,3,4,6", "melody.gym"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(dump(dir.path(), {"--wav", "--kept", "melody.gym", "-o", "default.wav"}).status, 0);
  const std::vector<int> kept = left_channel(read_file(dir / "melody.wav"));
  const std::vector<int> stream = left_channel(read_file(dir / "chosen.wav"));
  const std::vector<int> plain = left_channel(read_file(dir / "default.wav"));
  // The stream's sound lasts its frames, the log's its frame ends.
  ASSERT_GE(kept.size(), stream.size());
  ASSERT_GT(stream.size(), 60U * 735);
  // Compares over the stream's length alone, since the log's sound may run on after the last event
  // of its stream.
  EXPECT_TRUE(std::equal(stream.begin(), stream.end(), kept.begin()));
  EXPECT_EQ(plain.size(), kept.size());
  EXPECT_FALSE(plain == kept) << "channel 6's melody plays only when chosen";
  EXPECT_GT(rms(kept, 0, 60), 100);
}

TEST_F(ReplayProgram, ALongRenderShowsItsProgressOnATerminal) {
  // A minute of song renders for well over half a second; a tenth of
  // a second of it at once.
  write_file(dir / "long.bin", one_note(300, 31, 3600, 10));
  // Its standard error on a terminal (and the WAV in a file).
  const testing::Run shown = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), {"--wav", "long.bin"});
  EXPECT_EQ(shown.status, 0) << shown.out;
  // The carriage return lets each report overwrite the one before it on the same terminal line;
  // only the last, at 100 %, is looked for.
  EXPECT_NE(shown.out.find("\rconvrt-dump: rendering long.wav: 100 %"), std::string::npos) << shown.out;
  write_file(dir / "short.bin", one_note(300, 31, 3, 3));
  const testing::Run quiet = testing::run_on_terminal(CONVRT_DUMP_BINARY, dir.path(), {"--wav", "short.bin"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_TRUE(testing::exists(dir / "short.wav"));
  // Not on a terminal: nothing.
  EXPECT_EQ(dump(dir.path(), {"--wav", "long.wav", "long.bin"}).err, "");
}

#endif

}  // namespace
}  // namespace convrt
