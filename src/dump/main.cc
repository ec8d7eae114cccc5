// convrt-dump: read, check and picture what a conversion produced, and look
// inside the register logs it reads.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/exit_status.h"
#include "base/path.h"
#include "base/text_format.h"
#include "base/version.h"
#include "dump/arguments.h"
#include "dump/channel_counts.h"
#include "dump/converted_log.h"
#include "dump/log_listing.h"
#include "dump/log_picture.h"
#include "dump/replay_file.h"
#include "dump/stream_listing.h"
#include "dump/stream_picture.h"
#include "files/file_source.h"
#include "files/result_file.h"
#include "files/safe_text.h"
#include "files/signals.h"
#include "format/channel_choice.h"
#include "format/dac_frames.h"
#include "format/event_stream_reader.h"
#include "format/log_kind.h"
#include "logs/chain_source.h"
#include "logs/inflate_source.h"
#include "logs/output_limit.h"
#include "logs/raw_log.h"
#include "logs/vgm/vgm_warnings.h"
#include "sound/wav_render.h"

namespace convrt::dump {
namespace {

// The defaults are spelled out in this text as well as in the options they describe, so a changed
// default has to be changed here too.
constexpr const char* kUsage =
    "usage: convrt-dump FILE              list an event stream written by convrt\n"
    "       convrt-dump --summary FILE    frames, duration, events, notes and their range\n"
    "       convrt-dump --check FILE      exit 0 for a well-formed stream, 1 otherwise\n"
    "       convrt-dump --svg FILE [-o OUT.svg]  draw the stream: channels, notes,\n"
    "                                     loudness, time (default OUT: FILE as .svg)\n"
    "           --width=N, --height=N     pixels, 200-20000 and 200-10000 (1400 x 640)\n"
    "           --from=T, --to=T          a part of the song; T is m:ss or seconds\n"
    "           --channels=LIST           of a log: the log's FM channels that fill the\n"
    "                                     stream's five, as for convrt-batch (1,2,3,4,6)\n"
    "       convrt-dump --replay FILE [-o OUT.vgm]  a VGM log that plays the stream\n"
    "                                     back on the chip and converts to it again\n"
    "       convrt-dump --wav FILE [-o OUT.wav]  the sound, 44.1 kHz 16-bit stereo: a\n"
    "                                     stream's replay, a log as the chip plays it\n"
    "           --kept                    a log's sound as its stream keeps it\n"
    "           --from=T, --to=T          a part of the song, as for --svg\n"
    "       convrt-dump --log FILE        list a register log, command by command\n"
    "       convrt-dump --raw-log FILE [-o OUT]  write a log's commands alone (a GYMX\n"
    "                                     header dropped, packed commands inflated, a\n"
    "                                     VGM or VGZ turned into GYM commands) for\n"
    "                                     convrt (default OUT: FILE as .gym)\n"
    "           --loops=N                 play a VGM's loop N more times (0-255)\n"
    "           --max-output=BYTES        at most BYTES of GYM commands in all passes\n"
    "                                     (default 1 GiB, less for a log under\n"
    "                                     256 KiB; 0 for none)\n"
    "           --max-frames=N            at most N frames in all passes (default\n"
    "                                     16777216, 77 hours; 0 for none)\n"
    "                                     (both also with --log, --svg, --summary,\n"
    "                                     --replay and --wav)\n"
    "       convrt-dump -h | --help | --version\n"
    "--svg, --summary, --replay and --wav take a log too (GYM, GYMX, packed, VGM,\n"
    "VGZ), converted as it is read, with --loops N; FILE is a stream when it begins\n"
    "with five zero bytes and then a byte from 32 to 63 or nothing; --as-log or\n"
    "--as-stream settles it. --channels goes with --replay and --wav --kept too.\n"
    "-o, --output=OUT names the file written, before FILE or after it; without it,\n"
    "the name is FILE's with the mode's extension, beside FILE. OUT is made in full\n"
    "first, so a failure leaves it as it was; - and /dev/stdout write to standard\n"
    "output, where a log or a WAV is not written to a terminal unless -f (--force)\n"
    "is given. A FILE of - is standard input. The older forms --svg OUT FILE,\n"
    "--replay OUT FILE, --wav OUT FILE and --raw-log FILE OUT work too. A long\n"
    "name may be cut where it stays plain (--sum), and -- ends the options. A VGZ\n"
    "in two steps:\n"
    "  convrt-dump --raw-log examples/tune.vgz -o tune.gym\n"
    "  printf 'tune.gym\\ntune.bin\\n' | convrt\n";

// Prints and returns the status instead of throwing, so callers end with a plain return; an error
// thrown out of run() ends with kExitFailure instead.
int usage_error(const std::string& what) {
  std::fprintf(stderr, "convrt-dump: %s\nTry 'convrt-dump --help' for more.\n", what.c_str());
  return base::kExitUsage;
}

/// Standard output holds everything written, or the program says it does not.
int finish_output(int status) {
  // The flush comes first because buffered text can fail only when it reaches the file, as on a
  // full disk; testing the stream earlier would miss that.
  std::cout.flush();
  if (!std::cout) {
    std::fprintf(stderr, "convrt-dump: cannot write standard output%s%s\n", errno != 0 ? ": " : "",
                 errno != 0 ? std::strerror(errno) : "");
    return base::kExitFailure;
  }
  return status;
}

/// Runs `read` over `source`, naming the file in the faults of its data and
/// in the warnings `read` returns.
template <typename Read>
void named(const files::FileSource& source, Read&& read) {
  std::vector<std::string> warnings;
  // Errors of other types pass through to the caller without the file's name. The two limit errors
  // also gain the option that lifts them.
  try {
    warnings = read();
  } catch (const logs::OutputLimitError& error) {
    throw base::Error(source.name() + ": " + error.what() + " (--max-output BYTES sets it, 0 for none)");
  } catch (const logs::FrameLimitError& error) {
    throw base::Error(source.name() + ": " + error.what() + " (--max-frames N sets it, 0 for none)");
  } catch (const convrt::base::DataError& error) {
    throw base::Error(source.name() + ": " + error.what());
  }
  // Reached only when `read` returned, so a refused file gives its error alone, without warnings.
  for (const std::string& warning : warnings) {
    std::fprintf(stderr, "convrt-dump: %s: warning: %s\n", source.name().c_str(), warning.c_str());
  }
}

/// Says what is wrong with a stream that `summary` found malformed.
int malformed(const std::string& name, const StreamSummary& summary) {
  // Puts the listing written so far ahead of the message when both streams go to the same place.
  std::cout.flush();
  std::fprintf(stderr, "convrt-dump: %s: malformed stream: %s\n", name.c_str(), summary.error.c_str());
  if (!summary.preamble) {
    // The most common slip: a register log given where a stream is read.
    std::fprintf(stderr, "convrt-dump: (not a stream convrt wrote? a register log is listed with --log)\n");
  }
  return base::kExitFailure;
}

// A malformed stream comes back as text in summary.error rather than as an exception, so it is
// turned into a status here. What was listed before the fault stays on standard output.
int stream_view(const std::string& name, StreamView view) {
  files::FileSource source(name);
  const StreamSummary summary = read_stream(source, std::cout, view);
  if (!summary.error.empty()) {
    return malformed(source.name(), summary);
  }
  return finish_output(base::kExitSuccess);
}

/// The first bytes of `source`, up to `size`, read however the file hands them over.
std::vector<uint8_t> read_head(base::ByteSource& source, size_t size) {
  std::vector<uint8_t> head(size);
  size_t have = 0;
  // Stops early only at the end of the source; the resize below then trims the zero padding, which
  // would otherwise pass for bytes of the file.
  while (have < size) {
    const size_t n = source.read(head.data() + have, size - have);
    if (n == 0) {
      break;
    }
    have += n;
  }
  head.resize(have);
  return head;
}

/// A render's progress on standard error, when it is a terminal and the
/// render lasts longer than half a second.
sound::Progress progress_on_terminal(const std::string& out) {
  // An empty Progress keeps the carriage returns below out of a redirected standard error.
  if (isatty(STDERR_FILENO) == 0) {
    return {};
  }
  const auto start = std::chrono::steady_clock::now();
  // `out` is copied, since the function returned outlives this call. `shown` persists between
  // calls, hence mutable; -1 matches no percentage, so 0 % can be printed.
  return [start, out, shown = -1](uint64_t done, uint64_t total) mutable {
    // Integer division rounds down: 199 of 200 gives 99, and 100 appears only when `done` reaches
    // `total`. A total of 0 counts as finished rather than dividing by zero.
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    // An unchanged percentage is skipped before the clock is looked at. One that comes up within
    // the first half second is not stored in `shown`, so it is printed later if it still holds.
    if (percent == shown || std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
      return;
    }
    shown = percent;
    // The carriage return redraws one line; the newline comes only with the last step, so later
    // messages start on their own line.
    std::fprintf(stderr, "\rconvrt-dump: rendering %s: %3d %%%s", out.c_str(), percent,
                 done == total ? "\n" : "");
  };
}

/// The refusal of a window that holds no frame, with nothing to `verb`.
int nothing_in(const files::FileSource& source, const EmptyWindow& window, const char* verb) {
  // Gives the usage status, since the window asked for, not the file, is at fault.
  return usage_error(source.name() + ": --from " + base::duration(window.from) + " is at or past the end, " +
                     base::duration(window.frames) + " (" + std::to_string(window.frames) +
                     " frames): nothing to " + verb);
}

/// --replay and --wav: of an event stream, or of a log converted first.
int play(const DumpArguments& line, base::ByteSource& whole, bool stream, const files::FileSource& source,
         const logs::ReadOptions& read, const format::ChannelChoice& channels) {
  // Checked before the result file is set up, so nothing is begun for a render that cannot happen.
  if (line.mode == Mode::kWav && !sound::can_render()) {
    throw base::Error("--wav needs libgme, which this convrt-dump was built without (Debian: libgme-dev)");
  }
  PlayedFile in{whole, stream, base::file_of(source.name()), read, channels};
  // Until commit() the named file stays as it was, so an early return or an exception below leaves
  // an older result standing.
  files::ResultFile result(line.out, source.identity());
  // Carries the empty window out of the lambda, whose return value is taken up by the warnings.
  std::optional<EmptyWindow> empty;
  named(source, [&] {
    if (line.mode == Mode::kReplay) {
      return write_replay(in, result);
    }
    WrittenWav wav = write_wav(in, line.kept, {line.from.value_or(0), line.to}, result,
                               progress_on_terminal(files::safe_text(line.out)));
    empty = wav.empty;
    // A member of a local is not moved by a plain return, so std::move spares a copy of the list.
    return std::move(wav.warnings);
  });
  // Returns before commit(), so no WAV without sound replaces an older file.
  if (empty) {
    return nothing_in(source, *empty, "render");
  }
  result.commit();
  return base::kExitSuccess;
}

/// `options` for reading `source`, whose loops read it again through the
/// descriptor held.
logs::ReadOptions reading(logs::ReadOptions options, const files::FileSource& source) {
  // The callback holds a reference, so `source` must outlive the options returned and their
  // copies.
  options.reopen = [&source] { return source.from_start(); };
  return options;
}

/// --svg and --summary: of an event stream, or of a log converted as it is read.
int draw_or_sum_up(const DumpArguments& line, const std::string& in, const logs::ReadOptions& given) {
  files::FileSource source(in);
  const logs::ReadOptions read = reading(given, source);
  // Detection uses up these bytes, so `whole` below puts them back in front of the rest; a pipe
  // could not be rewound.
  std::vector<uint8_t> head = read_head(source, format::kStreamMarkSize);
  // An explicit --as-log or --as-stream wins over what the first bytes look like.
  const bool stream =
      line.read_as ? *line.read_as == ReadAs::kStream : format::begins_stream(head.data(), head.size());
  // Tests that the option was given, not its value: --loops=0 is refused for a stream too.
  if (stream && line.loops) {
    return usage_error(source.name() +
                       " is an event stream, and --loops plays a log's loop (--as-log reads it as a log)");
  }
  if (stream && line.channels) {
    return usage_error(
        source.name() +
        " is an event stream, and --channels chooses a log's channels (--as-log reads it as a log)");
  }
  const format::ChannelChoice chosen = line.channels.value_or(format::ChannelChoice());
  logs::ChainSource whole(std::move(head), source);
  if (line.mode == Mode::kReplay || line.mode == Mode::kWav) {
    return play(line, whole, stream, source, read, chosen);
  }
  const std::string name = base::file_of(source.name());
  if (line.mode == Mode::kSummary) {
    if (stream) {
      const StreamSummary summary = read_stream(whole, std::cout, StreamView::kSummary);
      if (!summary.error.empty()) {
        return malformed(source.name(), summary);
      }
      // A stream has no log behind it, so the frame ends are given as nullopt.
      write_summary(summary, name, "an event stream", std::nullopt, std::cout);
    } else {
      // One pass serves three counters: the parser hands the stream's events to `counter`, while
      // `dac` and `channels` follow the conversion itself. Their figures are complete only once it
      // has ended.
      StreamCounter counter;
      format::EventStreamParser parser(counter);
      ChannelCounter channels;
      format::DacFrames dac;
      ConvertedLog converted;
      named(source, [&] {
        converted = convert_whole_log(whole, read, parser, &dac, chosen, &channels);
        return converted.warnings;
      });
      // The stream checked here was made by this program, so a fault in it is a logic_error and is
      // not blamed on the file.
      if (!parser.finish()) {
        throw std::logic_error("the conversion wrote a malformed stream: " + parser.error());
      }
      const std::string as = chosen.in_place() ? "convrt" : "convrt-batch --channels " + chosen.text();
      write_summary(counter.finish(parser.offset()), name,
                    "a " + converted.kind + ", converted as " + as + " would", converted.frame_ends,
                    std::cout);
      // The count of DAC frames comes from a separate visitor and has to be filled in before the
      // counts are written.
      LogChannels counts = channels.finish();
      counts.dac_frames = dac.frames();
      write_log_channels(counts, chosen, std::cout);
    }
    return finish_output(base::kExitSuccess);
  }
  PictureOptions options;
  options.width = line.width.value_or(options.width);
  options.height = line.height.value_or(options.height);
  options.from = line.from.value_or(0);
  options.to = line.to;
  options.channels = chosen;
  files::ResultFile result(line.out, source.identity());
  // Drawn in memory: a picture stays under 2 MiB.
  std::ostringstream svg;
  // EmptyWindow is caught around both branches, so a stream and a log get the same refusal,
  // returned before anything is written to the result.
  try {
    if (stream) {
      try {
        draw_stream(whole, options, PictureTitle{name, {}}, svg);
      } catch (const MalformedStream& fault) {
        throw base::Error(source.name() + ": malformed stream: " + fault.what());
      }
    } else {
      // Lanes show what the conversion leaves out, which only a log can tell.
      options.lanes = true;
      StreamPicture picture(options);
      ConvertedLog converted;
      named(source, [&] {
        converted = gather_log(whole, read, picture);
        return converted.warnings;
      });
      picture.write(PictureTitle{name, converted.tags}, svg);
    }
  } catch (const EmptyWindow& window) {
    return nothing_in(source, window, "draw");
  }
  const std::string picture = svg.str();
  result.write(reinterpret_cast<const uint8_t*>(picture.data()), picture.size());
  result.commit();
  return base::kExitSuccess;
}

int run(const std::vector<std::string>& args) {
  // The optional is declared before the try block and filled inside it, so that only errors from
  // parsing the arguments are turned into usage errors here.
  std::optional<DumpArguments> parsed;
  try {
    parsed = parse_arguments(args);
  } catch (const base::UsageError& error) {
    return usage_error(error.what());
  }
  const DumpArguments& line = *parsed;
  const Mode mode = line.mode;
  logs::ReadOptions read;
  read.loops = line.loops.value_or(0);
  read.max_output = line.max_output.value_or(logs::ReadOptions::kDefaultMaxOutput);
  // Only the default limit is scaled to the log's size; a limit given by the user, 0 included, is
  // taken as it is.
  read.output_in_proportion = !line.max_output;
  read.max_frames = line.max_frames.value_or(logs::ReadOptions::kDefaultMaxFrames);
  if (mode == Mode::kHelp || mode == Mode::kVersion) {
    if (mode == Mode::kHelp) {
      std::fputs(kUsage, stdout);
    } else {
      std::printf("convrt-dump %s\n", base::kVersion);
    }
    // stdout is buffered, so a failed write may show only at the flush; ferror also catches an
    // earlier one.
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? base::kExitSuccess : base::kExitFailure;
  }
  // Text modes skip the test and may write to a terminal without --force.
  const std::optional<std::string> terminal =
      mode_name(mode).binary ? files::terminal_named(line.out) : std::nullopt;
  if (terminal && !line.force) {
    std::fprintf(stderr,
                 "convrt-dump: %s is a terminal, and %s is bytes, not text (-f or --force writes it)\n",
                 files::safe_text(*terminal).c_str(), std::string(mode_name(mode).contents).c_str());
    return base::kExitFailure;
  }
  const std::string& in = line.in;
  // Refused before the open, which would wait for a FIFO's writer.
  if (read.loops > 0 && files::is_pipe(in)) {
    throw base::Error(files::FileSource::name_of(in) +
                      ": --loops reads the log again from its loop point, which a pipe cannot give");
  }
  if (mode == Mode::kRawLog) {
    files::FileSource source(in);
    files::ResultFile result(line.out, source.identity());
    // commit() is reached only if `named` did not throw, so a log refused midway leaves no partial
    // file under the output name.
    named(source, [&] {
      return logs::vgm::warning_texts(logs::write_raw_log(source, result, reading(read, source)));
    });
    result.commit();
    return base::kExitSuccess;
  }
  if (mode == Mode::kSvg || mode == Mode::kSummary || mode == Mode::kReplay || mode == Mode::kWav) {
    return draw_or_sum_up(line, in, read);
  }
  if (mode == Mode::kLog) {
    // The listing goes straight to standard output, so no result file is needed, but the writing
    // has to be checked at the end.
    files::FileSource source(in);
    named(source, [&] { return list_log(source, std::cout, reading(read, source)); });
    return finish_output(base::kExitSuccess);
  }
  // Only the listing and --check should get this far: a new mode that is not handled above would
  // be listed as a stream.
  return stream_view(in, mode == Mode::kCheck ? StreamView::kCheck : StreamView::kListing);
}

int run_program(int argc, char** argv) {
  // Comes before run(), so that the handlers are in place before a result file exists.
  files::install_signal_cleanup();
  // Every failure is caught, so that every result in the making is removed
  // on the way out.
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cout.flush();
    std::fprintf(stderr, "convrt-dump: %s\n", error.what());
    return base::kExitFailure;
  }
}

}  // namespace
}  // namespace convrt::dump

int main(int argc, char** argv) { return convrt::dump::run_program(argc, argv); }
