/*
 * Makes calls that each break one precondition and expects an assertion to stop the process. Each
 * case pairs a description with a closure, and one loop runs them all as death tests. Several
 * values lie just past a limit, such as 2048 for an 11-bit number.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "base/utf8.h"
#include "convert/period_calculator.h"
#include "convert/stale_set.h"
#include "format/ym2612.h"
#include "support/memory_bytes.h"

namespace {

using namespace convrt;

// A broken precondition stops a build that checks them (the sanitizers' and
// the fuzzers'); in Release the calls run unchecked, so each one here is
// harmless there.
TEST(Preconditions, ABrokenOneStopsACheckingBuild) {
  // The threadsafe style runs the test program anew for each death instead of going on from a bare
  // fork, which is unreliable once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  MemorySink sink;
  base::ByteWriter writer(sink);
  const struct {
    const char* what;
    std::function<void()> call;
  } cases[] = {
      {"the first channel of an empty set", [] { (void)convert::StaleSet().first_channel(); }},
      {"a channel past the converted ones", [] { (void)convert::StaleSet::of(format::EventKind::kKey, 6); }},
      {"channel 6 of a set of five", [] { (void)convert::StaleSet().values(6); }},
      {"a claim larger than a block", [&] { (void)writer.claim(base::kBlockSize + 1); }},
      {"a commit past the block", [&] { writer.commit(writer.claim(1) + base::kBlockSize + 1); }},
      {"channel-in-port 3", [] { (void)format::channel_of(0, 3); }},
      {"channel 7", [] { (void)format::port_of(7); }},
      {"a frequency number past 11 bits", [] { (void)convert::PeriodCalculator::raw_period(2048, 7); }},
      {"a code past U+10FFFF",
       [] {
         std::string out;
         base::append_utf8(out, 0x110000);
       }},
  };
  for (const auto& c : cases) {
    // Where NDEBUG is defined this macro just executes the call and expects no death.
    EXPECT_DEBUG_DEATH(c.call(), "Assertion") << c.what;
  }
}

}  // namespace
