/*
 * Turns a conversion's header and omission counts into English sentences. One table words the
 * counted kinds, and add_left_out walks a slice of it: left_out_texts takes the whole table bare,
 * while warning_texts takes it in two slices around the warnings that need their own wording. Both
 * lists therefore name the counted kinds in the same words and order.
 */
#include "logs/vgm/vgm_warnings.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/text_format.h"
#include "logs/vgm/vgm_commands.h"

namespace convrt::logs::vgm {

namespace {

/// One kind of thing left out that is counted: "N one|many what".
struct LeftOutKind {
  uint64_t Omissions::*count;
  const char* one;
  const char* many;
  const char* what;
};

// Row order is output order, and the split is by index: a row inserted among the first three must
// raise kLeftOutFirst too, or the third of them slips behind the other warnings.
constexpr std::array<LeftOutKind, 4> kLeftOut = {{
    {&Omissions::second_chip, "write", "writes", " to a second YM2612 or PSG"},
    {&Omissions::other_chip, "command", "commands", " for chips other than the YM2612 and the PSG"},
    {&Omissions::other_chip_stream_writes, "stream write", "stream writes",
     " aimed at chips other than the YM2612 and the PSG"},
    {&Omissions::missing_blocks, "0x95 command", "0x95 commands", " naming a data block that does not exist"},
}};
/// The kinds told before the warnings that are not counts, and after them.
constexpr size_t kLeftOutFirst = 3;

/// The kinds `[first, last)` of which there was any, each with `ending`.
void add_left_out(const Omissions& omitted, size_t first, size_t last, const char* ending,
                  std::vector<std::string>& out) {
  for (size_t i = first; i < last; ++i) {
    const LeftOutKind& kind = kLeftOut[i];
    if (const uint64_t n = omitted.*kind.count; n != 0) {
      // `what` brings its own leading space, so the parts join without a separator.
      out.push_back(base::counted(n, kind.one, kind.many) + kind.what + ending);
    }
  }
}

}  // namespace

std::vector<std::string> left_out_texts(const Omissions& omitted) {
  std::vector<std::string> out;
  add_left_out(omitted, 0, kLeftOut.size(), "", out);
  return out;
}

std::vector<std::string> warning_texts(const VgmReport& report) {
  const VgmHeader& header = report.header;
  const Omissions& omitted = report.omitted;
  std::vector<std::string> out;
  if (header.version > kLatestVersion) {
    out.push_back("version " + header.version_text() + " is newer than 1.71; read by the rules of 1.71");
  }
  const uint32_t clock = header.ym2612_clock;
  // Zero is taken first, since the logarithm below has no finite value for it. Other clocks pass
  // silently within 0.1 %, about 7670 Hz either way.
  if (clock == 0) {
    out.push_back("the header gives no YM2612 clock; its writes are read as for one at 7670453 Hz");
  } else if (std::abs(static_cast<double>(clock) - kNominalClock) > kNominalClock * 0.001) {
    // 8000000 Hz is 1.04296 times the nominal clock, and 1200 × log2 of that is 72.8, told as 73
    // cents. A faster clock sounds higher on the chip, so pitches read at the nominal one come out
    // low.
    const double cents = 1200.0 * std::log2(static_cast<double>(clock) / kNominalClock);
    char text[200];
    std::snprintf(text, sizeof text,
                  "the YM2612 clock is %u Hz, %.2f %% %s 7670453 Hz: the pitches will come out %.0f cents %s",
                  clock, std::abs(100.0 * clock / kNominalClock - 100.0), cents > 0 ? "above" : "below",
                  std::abs(cents), cents > 0 ? "low" : "high");
    out.emplace_back(text);
  }
  add_left_out(omitted, 0, kLeftOutFirst, " left out", out);
  if (omitted.loop_not_followed) {
    out.push_back("the loop point at offset " + std::to_string(header.loop_start) +
                  " is not followed (--loops N plays it N more times)");
  }
  // An offset of 0 stands for commands that were not cut.
  if (omitted.cut_at != 0) {
    out.push_back("the commands end inside a command at offset " + std::to_string(omitted.cut_at) +
                  ", which is left out");
  }
  if (omitted.fast_rates != 0) {
    out.push_back(base::counted(omitted.fast_rates, "0x92 command", "0x92 commands") +
                  " set a DAC stream's rate above 1 MHz (the highest " + std::to_string(omitted.fastest) +
                  " Hz), far above any real sample rate");
  }
  add_left_out(omitted, kLeftOutFirst, kLeftOut.size(), " left out", out);
  return out;
}

}  // namespace convrt::logs::vgm
