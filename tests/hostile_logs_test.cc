// Small hostile logs through every program and mode: each is refused in
// well under two seconds of CPU time, however much it would make.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "support/fixtures.h"
#include "support/program_runner.h"
#include "vgm_writer.h"

namespace convrt {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::concat;
using testing::hex;

#ifdef CONVRT_SANITIZED
constexpr rlim_t kCpuSeconds = 120;  // an unoptimised, instrumented build: only that it ends
#else
constexpr rlim_t kCpuSeconds = 2;
#endif

/// A VGM of the given commands, then, when `loop_waits` is given, a loop
/// point and that many waits of 65535 samples.
Bytes vgm(const Bytes& commands, int loop_waits = 0) {
  tools::VgmWriter writer;
  writer.commands() = commands;
  if (loop_waits > 0) {
    writer.mark_loop();
    writer.wait(uint64_t{65535} * static_cast<uint64_t>(loop_waits));
  }
  writer.end();
  return writer.bytes();
}

Bytes repeated(const Bytes& unit, size_t times) {
  Bytes all;
  all.reserve(unit.size() * times);
  for (size_t i = 0; i < times; ++i) {
    all.insert(all.end(), unit.begin(), unit.end());
  }
  return all;
}

/// Stream 0 to the DAC from a bank of five bytes, looped, at `rate` Hz.
Bytes dac_stream(const std::string& rate) {
  return hex("67 66 00 05000000 1011121314 90 00 02 00 2A 91 00 00 01 00 92 00 " + rate +
             " 93 00 00000000 81 05000000");
}

struct Hostile {
  const char* name;
  /// Made by the test that reads it: every test program registers them all.
  std::function<Bytes()> log;
  std::vector<std::string> options;  ///< Given to every mode that reads logs.
  const char* refusal;               ///< A part of every refusal.
};

std::vector<Hostile> hostile_logs() {
  return {
      {"dac_stream_at_4294967295_hz",
       [] {
         return vgm(concat({dac_stream("FFFFFFFF"), hex("61 FFFF")}));
       },
       {},
       "limit after"},
      {"dac_stream_at_1_mhz_for_an_hour",
       [] {
         return vgm(concat({dac_stream("40420F00"), repeated(hex("61 FFFF"), 1200)}));
       },
       {},
       "limit after"},
      {"waits_of_a_month",
       [] { return tools::gzipped(vgm(repeated(hex("61 FFFF"), (1 << 24) / 89 + 100)), 2); },
       {},
       "16777216 frames"},
      {"frame_ends_inflated",
       [] { return tools::gzipped(Bytes((16 << 20) + 4096, 0), 2); },
       {},
       "16777216 frames"},
      {"sample_writes_inflated",
       [] { return tools::gzipped(repeated(hex("01 2A 80"), 6 << 20), 2); },
       {},
       "limit after"},
      {"bytes_that_are_no_command",
       [] { return tools::gzipped(Bytes((16 << 20) + 4096, 0xFF), 2); },
       {},
       "limit after"},
      {"packed_gymx_frame_ends",
       [] {
         return tools::gzipped(concat(
             {tools::gymx_header((16 << 20) + 4096), tools::zlib_packed(Bytes((16 << 20) + 4096, 0))}));
       },
       {},
       "16777216 frames"},
      {"a_loop_played_255_times",
       [] { return vgm(dac_stream("44AC0000"), 60); },
       {"--loops", "255"},
       "loop of them make more than"},
      {"a_data_block_of_64_mib_played_by_bank",
       [] {
         return vgm(concat({hex("67 66 40 0B000000 00000004 08 08 00 00 00"), repeated(hex("80"), 3000)}));
       },
       {},
       ""},
  };
}

/// A program and mode, by the arguments before and after the log's options.
struct Mode {
  const char* name;
  const char* binary;  ///< Null for the dialogue of convrt.
  std::vector<std::string> before;
  std::vector<std::string> after;
};

std::vector<Mode> modes() {
  return {
      {"raw_log", CONVRT_DUMP_BINARY, {"--raw-log"}, {"log", "out"}},
      {"listing", CONVRT_DUMP_BINARY, {"--log"}, {"log"}},
      {"summary", CONVRT_DUMP_BINARY, {"--summary"}, {"log"}},
      {"picture", CONVRT_DUMP_BINARY, {"--svg", "out"}, {"log"}},
      {"batch", CONVRT_BATCH_BINARY, {"-o", "out"}, {"log"}},
      {"batch_verbose", CONVRT_BATCH_BINARY, {"-v", "-o", "out"}, {"log"}},
      {"dialogue", nullptr, {}, {}},
  };
}

// Shown by name in the tests' names.
void PrintTo(const Hostile& log, std::ostream* out) { *out << log.name; }
void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class HostileLog : public ::testing::TestWithParam<std::tuple<Hostile, Mode>> {};

TEST_P(HostileLog, IsRefusedWithinTwoSecondsOfCpuTime) {
  const auto& [log, mode] = GetParam();
  const Bytes bytes = log.log();
  ASSERT_LE(bytes.size(), 4096U) << "not a small log";
  testing::TempFolder dir;
  testing::write_file(dir / "log", bytes);
  const auto cpu_limit = [] {
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    // A listing of millions of lines is not the test's to hold.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  };
  if (mode.binary == nullptr) {
    // The converter reads any of them as GYM commands, byte for byte.
    const testing::Run converted = testing::run_program(dir.path(), "log\nout\n", {}, cpu_limit);
    EXPECT_EQ(converted.status, 0) << converted.err;
    return;
  }
  if (mode.before[0] == "--log" && !log.options.empty()) {
    return;  // --loops is not for a listing
  }
  std::vector<std::string> args = mode.before;
  args.insert(args.end(), log.options.begin(), log.options.end());
  args.insert(args.end(), mode.after.begin(), mode.after.end());
  const testing::Run run = testing::run_program_at(mode.binary, dir.path(), "", args, cpu_limit);
  EXPECT_NE(run.status, 128 + SIGXCPU) << "ran out of CPU time";
  if (*log.refusal != '\0') {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(log.refusal), std::string::npos) << run.err;
    EXPECT_FALSE(testing::exists(dir / "out"));
  } else {
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Small, HostileLog, ::testing::Combine(::testing::ValuesIn(hostile_logs()), ::testing::ValuesIn(modes())),
    [](const ::testing::TestParamInfo<std::tuple<Hostile, Mode>>& info) {
      return std::string(std::get<0>(info.param).name) + "_by_" + std::get<1>(info.param).name;
    });

}  // namespace
}  // namespace convrt
