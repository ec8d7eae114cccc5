// Hostile logs through the real convrt-dump: bounded nesting, bounded
// output, work in proportion to the data, and gzip checked to its end.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using testing::hex;

testing::Run dump(const std::string& folder, const std::vector<std::string>& args,
                  const std::function<void()>& before_exec = {}) {
  return testing::run_program_at(CONVRT_DUMP_BINARY, folder, "", args, before_exec);
}

using tools::short_vgm;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(LogLimits, FourGzipLayersAndNoMore) {
  testing::TempFolder dir;
  const std::vector<uint8_t> gym = hex("0128F0 00 012800");
  struct Layers {
    const char* log;
    std::vector<uint8_t> plain;
  };
  for (const Layers& log : {Layers{"VGM", short_vgm()}, Layers{"GYM", gym}}) {
    testing::write_file(dir / "four", tools::gzipped(log.plain, 4));
    testing::write_file(dir / "five", tools::gzipped(log.plain, 5));
    const testing::Run four = dump(dir.path(), {"--raw-log", "four", "four.gym"});
    EXPECT_EQ(four.status, 0) << log.log << four.err;
    EXPECT_EQ(testing::read_file(dir / "four.gym"), gym) << log.log;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--raw-log", "five", "five.gym"}, {"--log", "five"}}) {
      const testing::Run five = dump(dir.path(), args);
      EXPECT_EQ(five.status, 1) << log.log << args[0];
      EXPECT_EQ(five.err,
                "convrt-dump: five: the gzip data hold more than 4 gzip layers, one inside the other\n")
          << log.log << args[0];
      EXPECT_EQ(five.out, "") << log.log << args[0];
      EXPECT_FALSE(testing::exists(dir / "five.gym")) << log.log;
    }
  }
}

TEST(LogLimits, ManyCompressedBlocksTakeTimeInProportion) {
  // 4096 compressed blocks of 16 KiB (64 MiB in 70 KB): a bank grown to the
  // exact size of each block copies 128 GiB in all, minutes of CPU time;
  // grown geometrically, well under a second. The limit is of CPU time, which
  // a busy machine does not take away.
  testing::TempFolder dir;
  tools::VgmWriter writer;
  constexpr int kBlocks = 4096;
  for (int i = 0; i < kBlocks; ++i) {
    // n-bit copy, 8 bits from 8, A = 1: one value given, the rest 0.
    writer.data_block(0x40,
                      {0x00, 0x00, 0x40, 0x00, 0x00, 8, 8, 0, 0x01, 0x00, static_cast<uint8_t>(i & 0x7F)});
  }
  const std::vector<uint8_t> seek = hex("E0 00C0FF03 80 80");  // the last block's first two bytes
  writer.commands().insert(writer.commands().end(), seek.begin(), seek.end());
  writer.end();
  testing::write_file(dir / "blocks.vgm", writer.bytes());
  const testing::Run run = dump(dir.path(), {"--raw-log", "blocks.vgm", "blocks.gym"}, [] {
    const rlimit cpu{20, 20};
    setrlimit(RLIMIT_CPU, &cpu);
  });
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing::read_file(dir / "blocks.gym"), hex("012A80 012A00"));
}

/// Stream 0 to the DAC from a bank of five bytes, at `rate`, started with
/// `start` (hexadecimal 0x93 operands after the id), then `wait`.
std::vector<uint8_t> stream_vgm(const std::string& rate, const std::string& start, const std::string& wait) {
  tools::VgmWriter writer;
  writer.commands() = hex("67 66 00 05000000 1011121314 90 00 02 00 2A 91 00 00 01 00 92 00 " + rate +
                          " 93 00 " + start + " " + wait);
  return writer.bytes();
}

TEST(LogLimits, OnePassMakesAtMostMaxOutput) {
  testing::TempFolder dir;
  // One looped stream at 4294967295 Hz for 65535 samples: 19 GB of writes.
  const std::vector<uint8_t> bomb = stream_vgm("FFFFFFFF", "00000000 81 05000000", "61 FFFF");
  EXPECT_LT(bomb.size(), 300U);
  testing::write_file(dir / "bomb.vgm", bomb);
  const std::string refusal =
      "convrt-dump: bomb.vgm: one pass through the commands makes more than 100000 bytes of GYM commands, "
      "the limit, at offset 295, with a DAC stream at 4294967295 Hz (--max-output BYTES sets it, 0 for "
      "none)\n";
  const testing::Run raw = dump(dir.path(), {"--max-output", "100000", "--raw-log", "bomb.vgm", "out.gym"});
  EXPECT_EQ(raw.status, 1);
  EXPECT_EQ(raw.err, refusal);
  EXPECT_FALSE(testing::exists(dir / "out.gym"));
  const testing::Run listed = dump(dir.path(), {"--log", "bomb.vgm", "--max-output", "100000"});
  EXPECT_EQ(listed.status, 1);
  EXPECT_EQ(listed.err, refusal);

  // GYM commands inflated from a few hundred bytes count alike, at the
  // offset in the inflated commands where they pass the limit.
  testing::write_file(dir / "zeros.gz", tools::gzipped(std::vector<uint8_t>(1 << 20, 0), 2));
  const testing::Run gym = dump(dir.path(), {"--raw-log", "--max-output", "65536", "zeros.gz", "out.gym"});
  EXPECT_EQ(gym.status, 1);
  EXPECT_EQ(
      gym.err,
      "convrt-dump: zeros.gz: one pass through the commands makes more than 65536 bytes of GYM commands, "
      "the limit, at offset 65536 (--max-output BYTES sets it, 0 for none)\n");
  EXPECT_FALSE(testing::exists(dir / "out.gym"));
  EXPECT_EQ(dump(dir.path(), {"--raw-log", "--max-output", "1048576", "zeros.gz", "out.gym"}).status, 0);
  EXPECT_EQ(dump(dir.path(), {"--log", "--max-output", "65536", "zeros.gz"}).status, 1);
}

TEST(LogLimits, TheLimitCountsAllPassesTogether) {
  // A pass of 100 frames after the loop point: 100 bytes each time, 403 in
  // all with three loops.
  testing::TempFolder dir;
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.mark_loop();
  writer.wait(735 * 100);
  writer.end();
  testing::write_file(dir / "loop.vgm", writer.bytes());
  const testing::Run within =
      dump(dir.path(), {"--raw-log", "--loops", "3", "--max-output", "403", "loop.vgm", "loop.gym"});
  EXPECT_EQ(within.status, 0) << within.err;
  EXPECT_EQ(testing::read_file(dir / "loop.gym").size(), 3U + 4 * 100);
  // The loop point is the first of two 0x61 waits (89 frames, then 11),
  // after the header and the first write.
  const std::string first_wait = std::to_string(0x100 + 3);
  const std::string second_wait = std::to_string(0x100 + 6);
  struct Past {
    const char* loops;
    const char* most;
    std::string refusal;
  };
  for (const Past& past : {
           Past{
               "3", "402",
               "the commands and 3 loops of them make more than 402 bytes of GYM commands in all, the limit, "
               "at offset " +
                   second_wait},
           Past{
               "3", "250",
               "the commands and 2 loops of them make more than 250 bytes of GYM commands in all, the limit, "
               "at offset " +
                   first_wait},
           Past{"3", "50",
                "one pass through the commands makes more than 50 bytes of GYM commands, the limit, "
                "at offset " +
                    first_wait},
       }) {
    const testing::Run run = dump(
        dir.path(), {"--raw-log", "--loops", past.loops, "--max-output", past.most, "loop.vgm", "loop2.gym"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "convrt-dump: loop.vgm: " + past.refusal + " (--max-output BYTES sets it, 0 for none)\n");
    EXPECT_FALSE(testing::exists(dir / "loop2.gym"));
  }
  EXPECT_EQ(
      dump(dir.path(), {"--raw-log", "--loops", "3", "--max-output", "0", "loop.vgm", "loop3.gym"}).status,
      0);
}

TEST(LogLimits, AtMostTwoToThe24FramesInAllPasses) {
  // 2^23 + 1 frames after the loop point: twice that passes 2^24. The
  // limit on bytes, in proportion to a log this small, is set to its
  // default's most, to reach the bound.
  testing::TempFolder dir;
  constexpr uint64_t kHalf = uint64_t{1} << 23;
  tools::VgmWriter writer;
  writer.write(0, 0x28, 0xF0);
  writer.mark_loop();
  writer.wait((kHalf + 1) * 735);
  writer.end();
  testing::write_file(dir / "long.vgz", tools::gzipped(writer.bytes(), 2));
  const testing::Run once = dump(dir.path(), {"--summary", "long.vgz"});
  EXPECT_EQ(once.status, 0) << once.err;
  EXPECT_TRUE(has(once.out, "log      8388610 frame ends")) << once.out;
  const std::string refusal =
      ": long.vgz: the log lasts more than 16777216 frames (77.7 hours), the bound, at offset ";
  const std::string hint = " (--max-frames N sets it, 0 for none)\n";
  const testing::Run twice =
      dump(dir.path(), {"--raw-log", "--loops", "1", "--max-output", "1073741824", "long.vgz", "long.gym"});
  EXPECT_EQ(twice.status, 1);
  EXPECT_TRUE(twice.err.starts_with("convrt-dump" + refusal) && twice.err.ends_with(hint)) << twice.err;
  EXPECT_FALSE(testing::exists(dir / "long.gym"));
  const testing::Run batch =
      testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "",
                              {"--loops", "1", "--max-output", "1073741824", "-o", "long.bin", "long.vgz"});
  EXPECT_EQ(batch.status, 1);
  EXPECT_EQ(batch.err, "convrt-batch" + twice.err.substr(std::string("convrt-dump").size()));
  EXPECT_FALSE(testing::exists(dir / "long.bin"));
  // Lifted, or set higher.
  for (const char* most : {"0", "16777218"}) {
    const testing::Run lifted = dump(
        dir.path(), {"--summary", "--loops", "1", "--max-frames", most, "--max-output", "0", "long.vgz"});
    EXPECT_EQ(lifted.status, 0) << lifted.err;
    EXPECT_TRUE(has(lifted.out, "log      16777219 frame ends")) << lifted.out;
  }
  const testing::Run lower = dump(dir.path(), {"--summary", "--max-frames", "100", "long.vgz"});
  EXPECT_EQ(lower.status, 1);
  EXPECT_EQ(
      lower.err,
      "convrt-dump: long.vgz: the log lasts more than 100 frames (0:01.66), the bound, at offset 262" + hint);
  const testing::Run batch_lifted = testing::run_program_at(
      CONVRT_BATCH_BINARY, dir.path(), "",
      {"--loops", "1", "--max-frames", "0", "--max-output", "0", "-o", "long.bin", "long.vgz"});
  EXPECT_EQ(batch_lifted.status, 0) << batch_lifted.err;
  // A GYM log's frame ends count as well, after its header.
  std::vector<uint8_t> gym(256 + 101, 0);
  gym[0] = 'G';
  testing::write_file(dir / "frames.gym", gym);
  const testing::Run gym_bound =
      dump(dir.path(), {"--raw-log", "--max-frames", "101", "frames.gym", "f.gym"});
  EXPECT_EQ(gym_bound.status, 0) << gym_bound.err;
  const testing::Run gym_past = dump(dir.path(), {"--log", "--max-frames", "100", "frames.gym"});
  EXPECT_EQ(gym_past.status, 1);
  EXPECT_EQ(
      gym_past.err,
      "convrt-dump: frames.gym: the log lasts more than 100 frames (0:01.66), the bound, at offset 356" +
          hint);
}

TEST(LogLimits, ASmallLogMakesAtMost4096BytesForEachOfItsBytes) {
  testing::TempFolder dir;
  // 65535 DAC samples a wait from a bank of five bytes: 196605 bytes of GYM
  // commands each.
  tools::VgmWriter writer;
  writer.commands() =
      hex("67 66 00 05000000 1011121314 90 00 02 00 2A 91 00 00 01 00 92 00 44AC0000 93 00 00000000 81 "
          "05000000");
  writer.wait(uint64_t{65535} * 86);
  writer.end();
  const std::vector<uint8_t> log = writer.bytes();
  ASSERT_LT(log.size(), 4096U);
  testing::write_file(dir / "small.vgm", log);
  const testing::Run small = dump(dir.path(), {"--raw-log", "small.vgm", "small.gym"});
  EXPECT_EQ(small.status, 1);
  EXPECT_TRUE(has(small.err,
                  "convrt-dump: small.vgm: one pass through the commands makes more than 16777216 "
                  "bytes of GYM commands, the limit after " +
                      std::to_string(log.size()) +
                      " bytes of the log (4096 for each byte read, at least 16777216), at offset "))
      << small.err;
  // The same commands with a tag of 4 KiB after them may make twice as much.
  tools::VgmWriter tagged = writer;
  tagged.tags({std::string(2048, 'x'), "", "", "", "", "", "", "", "", "", ""});
  testing::write_file(dir / "tagged.vgm", tagged.bytes());
  const testing::Run larger = dump(dir.path(), {"--raw-log", "tagged.vgm", "tagged.gym"});
  EXPECT_EQ(larger.status, 0) << larger.err;
  EXPECT_GT(testing::read_file(dir / "tagged.gym").size(), 16U << 20);
  // A limit given is the limit, whatever the log's size.
  EXPECT_EQ(dump(dir.path(), {"--raw-log", "--max-output", "20000000", "small.vgm", "small.gym"}).status, 0);
  EXPECT_EQ(
      testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "", {"--max-output", "0", "small.vgm"}).status,
      0);
}

TEST(LogLimits, AStreamRateAbove1MHzWarnsOnce) {
  testing::TempFolder dir;
  // Five writes each at 1000001 Hz and 4294967295 Hz, one 0x92 each.
  tools::VgmWriter writer;
  writer.commands() =
      hex("67 66 00 05000000 1011121314 90 00 02 00 2A 91 00 00 01 00 92 00 41420F00 "
          "93 00 00000000 01 05000000 61 0100 92 00 FFFFFFFF 93 00 00000000 01 05000000 61 0100 "
          "92 00 40420F00 93 00 00000000 01 05000000 61 0100");
  testing::write_file(dir / "fast.vgm", writer.bytes());
  const testing::Run run = dump(dir.path(), {"--raw-log", "fast.vgm", "fast.gym"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err,
      "convrt-dump: fast.vgm: warning: 2 0x92 commands set a DAC stream's rate above 1 MHz (the highest "
      "4294967295 Hz), far above any real sample rate\n");
  EXPECT_EQ(testing::read_file(dir / "fast.gym").size(), 15U * 3 + 1);
}

TEST(LogLimits, MaxOutputArguments) {
  testing::TempFolder dir;
  testing::write_file(dir / "song.vgm", short_vgm());
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--raw-log", "--max-output", "song.vgm", "x.gym"},
           {"--raw-log", "song.vgm", "x.gym", "--max-output"},
           {"--raw-log", "--max-output", "-1", "song.vgm", "x.gym"},
           {"--raw-log", "--max-output", "1k", "song.vgm", "x.gym"},
           {"--raw-log", "--max-output", "18446744073709551616", "song.vgm", "x.gym"},
           {"--raw-log", "--max-output", "1", "--max-output", "1", "song.vgm", "x.gym"},
           {"--check", "--max-output", "1", "song.vgm"},
           {"--raw-log", "--max-frames", "song.vgm", "x.gym"},
           {"--raw-log", "--max-frames", "-1", "song.vgm", "x.gym"},
           {"--raw-log", "--max-frames", "1", "--max-frames", "1", "song.vgm", "x.gym"},
           {"--max-frames", "1", "song.vgm"}}) {
    const testing::Run run = dump(dir.path(), args);
    EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
    EXPECT_FALSE(testing::exists(dir / "x.gym"));
  }
  EXPECT_EQ(
      dump(dir.path(), {"--raw-log", "--max-output", "18446744073709551615", "song.vgm", "x.gym"}).status, 0);
}

TEST(LogLimits, AGzipTrailerCutIsRefused) {
  // Long enough that the commands end before the gzip data are all read.
  testing::TempFolder dir;
  tools::VgmWriter writer;
  for (int i = 0; i < 100000; ++i) {
    writer.write(0, 0x30, i & 0x7F);
  }
  writer.end();
  writer.tags({"Song", "", "", "", "", "", "", "", "", "", ""});
  std::vector<uint8_t> cut = tools::gzipped(writer.bytes());
  testing::write_file(dir / "whole.vgz", cut);
  cut.resize(cut.size() - 4);
  testing::write_file(dir / "cut.vgz", cut);
  EXPECT_EQ(dump(dir.path(), {"--raw-log", "whole.vgz", "whole.gym"}).status, 0);
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--raw-log", "cut.vgz", "cut.gym"}, {"--log", "cut.vgz"}}) {
    const testing::Run run = dump(dir.path(), args);
    EXPECT_EQ(run.status, 1) << args[0];
    EXPECT_TRUE(has(run.err, "convrt-dump: cut.vgz: the gzip data end before their stream does")) << run.err;
  }
  EXPECT_FALSE(testing::exists(dir / "cut.gym"));
}

/// A GYM log of `frames` frame ends, each after `writes` register writes
/// (sample writes when `samples`), behind a header when `header`.
std::vector<uint8_t> frames_log(size_t frames, size_t writes, bool samples, bool header) {
  std::vector<uint8_t> log;
  if (header) {
    log.assign(256, 0);
    log[0] = 'G';
  }
  for (size_t i = 0; i < frames; ++i) {
    for (size_t k = 0; k < writes; ++k) {
      const std::vector<uint8_t> write = samples ? hex("012A80") : hex("012800");
      log.insert(log.end(), write.begin(), write.end());
    }
    log.push_back(0);
  }
  return log;
}

TEST(LogLimits, TheBatchConverterBoundsAGymLogsFramesWhereTheInspectorDoes) {
  // The batch converter counts a GYM log's frames as it converts them; the
  // inspector's listing counts them apart from any conversion. Both refuse
  // the same logs, at the same offset, with the same words.
  testing::TempFolder dir;
  constexpr size_t kBlock = 64 * 1024;
  struct Case {
    const char* name;
    std::vector<uint8_t> log;
    std::vector<std::string> options;
  };
  // 21846 frames of one write: a block ends inside the 16384th command.
  const std::vector<uint8_t> cut = frames_log(21846, 2, false, false);
  const std::vector<Case> cases = {
      {"header", frames_log(101, 0, false, true), {"--max-frames", "100"}},
      {"header at the bound", frames_log(101, 0, false, true), {"--max-frames", "101"}},
      {"writes", frames_log(3000, 1, false, false), {"--max-frames", "2999"}},
      {"samples", frames_log(40000, 9, true, true), {"--max-frames=12345"}},
      {"the last byte of a block", frames_log(kBlock / 4, 1, false, false), {"--max-frames", "16383"}},
      {"after a command cut by the block", cut, {"--max-frames", "9362"}},
      {"in the next block", cut, {"--max-frames", "16400"}},
      {"both bounds in one block",
       frames_log(2000, 0, false, false),
       {"--max-output", "500", "--max-frames", "1000"}},
      {"the output limit alone",
       frames_log(2000, 0, false, false),
       {"--max-output", "500", "--max-frames", "100000"}},
      {"the output limit in a later block",
       frames_log(60000, 1, false, false),
       {"--max-output", "100000", "--max-frames", "50000"}},
      {"gzipped", tools::gzipped(frames_log(5000, 2, false, false), 2), {"--max-frames", "4000"}},
      {"none", frames_log(5000, 2, false, false), {"--max-frames", "0"}},
  };
  for (const Case& one : cases) {
    testing::write_file(dir / "log.gym", one.log);
    std::vector<std::string> listing = {"--log"};
    listing.insert(listing.end(), one.options.begin(), one.options.end());
    listing.push_back("log.gym");
    const testing::Run inspector = dump(dir.path(), listing);
    for (const std::vector<std::string>& more :
         std::vector<std::vector<std::string>>{{}, {"-v"}, {"--channels", "1,2,3,4,6"}}) {
      std::vector<std::string> args = one.options;
      args.insert(args.end(), more.begin(), more.end());
      args.insert(args.end(), {"-o", "log.bin", "log.gym"});
      const testing::Run batch = testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "", args);
      const std::string what = std::string(one.name) + " " + ::testing::PrintToString(more);
      EXPECT_EQ(batch.status, inspector.status) << what << batch.err;
      if (inspector.status != 0) {
        EXPECT_EQ(batch.err, "convrt-batch" + inspector.err.substr(std::string("convrt-dump").size()))
            << what;
        EXPECT_FALSE(testing::exists(dir / "log.bin")) << what;
      }
      std::filesystem::remove(dir / "log.bin");
    }
  }
  // The offsets, as the log's bytes lie.
  testing::write_file(dir / "log.gym", frames_log(3000, 1, false, false));
  const testing::Run writes = testing::run_program_at(CONVRT_BATCH_BINARY, dir.path(), "",
                                                      {"--max-frames", "2999", "-o", "o.bin", "log.gym"});
  EXPECT_TRUE(has(writes.err, "the bound, at offset 11999 (")) << writes.err;
}

}  // namespace
}  // namespace convrt
