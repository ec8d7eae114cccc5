/*
 * Plays a VGM log command by command into a GYM sink, turning its sample clock into frame ends 735
 * samples apart. read_pass decodes up to the end of the commands, and play repeats it from the
 * loop point by opening the log again, with banks, streams and time carried over. Writes pass
 * through put and put_run, which first send the frame ends due before them, while charge_frames
 * counts frames against the limits. After the last pass convert reads the tag, which must still
 * lie ahead of the reader.
 */
#include "logs/vgm/vgm_reader.h"

#include <algorithm>
#include <array>

#include "base/byte_reader.h"
#include "base/little_endian.h"
#include "base/text_format.h"
#include "format/gym_command_reader.h"
#include "format/ym2612.h"
#include "logs/unpacked_log.h"

namespace convrt::logs::vgm {

namespace {

constexpr uint32_t kTagLimit = 1U << 20;  // bytes of tag texts read; the rest is left unread
// Real samples play at 8 to 44 kHz; far faster streams only make output.
constexpr uint32_t kFastestRate = 1000000;

}  // namespace

// Members initialise in the order the class declares them, and this list depends on it: header_
// parses the head before first_ moves it away, commands_ needs the parsed version, and own_limit_
// must exist before limit_ takes it.
VgmReader::VgmReader(UnpackedLog& log, ReadOptions options, OutputLimit* limit)
    : log_(log),
      header_(VgmHeader::parse(log.start().head)),
      options_(std::move(options)),
      commands_(vgm_command_table(header_.version)),
      first_(std::move(log.start().head), log.rest()),
      reader_(std::make_unique<base::ByteReader>(first_)),
      end_(header_.data_end),
      own_limit_(limit == nullptr ? std::optional<OutputLimit>(options_) : std::nullopt),
      limit_(limit == nullptr ? *own_limit_ : *limit) {
  base::skip_bytes(*reader_, header_.data_start);
  // The peek tries for a byte without taking it, so a data offset exactly at the end is refused
  // too.
  if (reader_->peek(), reader_->exhausted()) {
    throw VgmError("the VGM data offset " + std::to_string(header_.data_start) +
                   " lies at or past the end of the data (" + std::to_string(position()) + " bytes)");
  }
}

VgmReader::~VgmReader() = default;

VgmReport VgmReader::convert(format::GymCommandSink& out) {
  out_ = &out;
  try {
    play();
  } catch (const OutputLimitError& error) {
    if (omitted_.fast_rates == 0) {
      throw;
    }
    // The likeliest cause, told with the refusal: warnings come only after a success.
    throw OutputLimitError(
        std::string(error.what()) + ", with a DAC stream at " + std::to_string(omitted_.fastest) + " Hz",
        error.limit, error.offset);
  }
  tags_ = read_tags();
  log_.check_to_end(limit_.reading_bound());
  VgmReport report{header_, omitted_};
  // read_pass counted the second-chip commands; the writes made by streams are added to them.
  report.omitted.second_chip += streams_.second_chip_writes();
  report.omitted.other_chip_stream_writes = streams_.other_chip_writes();
  return report;
}

void VgmReader::play() {
  // With loops = 2 the log is read three times: once through, then twice from the loop point.
  int loops_left = options_.loops;
  for (;;) {
    read_pass();
    const uint64_t loop = header_.loop_start;
    // end_ may have moved down during the pass. A loop point beyond what was read, such as one
    // after an end command, is probed with reaches, which moves the reader; that does no harm, as
    // the pass is over.
    const bool can_loop = loop != 0 && loop < end_ && (loop < read_to_ || reaches(loop));
    if (!can_loop) {
      break;
    }
    if (loops_left == 0) {
      // Set only when no loops were asked for, not when the ones asked for are used up.
      omitted_.loop_not_followed = options_.loops == 0;
      break;
    }
    --loops_left;
    limit_.set_loops(options_.loops - loops_left);
    reopen_at(loop);
  }
  // Rounded up: 735 samples make one frame, 736 make two.
  streams_.stop(DacStreams::kAll);
  // The last frame ends as late as the log's time reaches.
  frame_ends_until(ended_at_, (time_ + kSamplesPerFrame - 1) / kSamplesPerFrame);
}

void VgmReader::read_pass() {
  for (;;) {
    const uint64_t at = position();
    ended_at_ = at;
    if (at >= end_) {
      return;
    }
    const uint8_t code = reader_->next();
    if (reader_->exhausted()) {
      // Input ending between two commands is a plain end, so unlike cut this records nothing as
      // omitted.
      end_ = at;  // the file's end
      return;
    }
    const VgmCommandKind kind = commands_[code];
    if (kind.op == Op::kUndefined) {
      throw VgmError("undefined command byte " + base::hex(code), at);
    }
    if (!take(at, kind.length)) {
      return;
    }
    const uint8_t* o = operands_;
    switch (kind.op) {
      case Op::kUndefined:
      case Op::kSkip:
      case Op::kPsgStereo:
        break;
      case Op::kOtherChip:
        ++omitted_.other_chip;
        break;
      case Op::kSecondChip:
        ++omitted_.second_chip;
        break;
      case Op::kPsg: {
        const uint8_t gym[] = {format::kWritePsg, o[0]};
        put(at, time_, gym, sizeof gym, -1);
        break;
      }
      case Op::kPort0:
      case Op::kPort1: {
        const uint8_t gym[] = {kind.op == Op::kPort0 ? format::kWritePort0 : format::kWritePort1, o[0], o[1]};
        put(at, time_, gym, sizeof gym, -1);
        break;
      }
      case Op::kWait:
        wait(at, base::le16(o));
        break;
      case Op::kWaitNtsc:
        wait(at, 735);
        break;
      case Op::kWaitPal:
        wait(at, 882);
        break;
      case Op::kShortWait:
        wait(at, (code & 0x0F) + 1);
        break;
      case Op::kEnd:
        // The return passes by the update at the foot of the loop, so it is made here.
        read_to_ = std::max(read_to_, position());
        return;
      case Op::kDataBlock:
        if (!data_block(at)) {
          return;
        }
        break;
      case Op::kBankWrite: {
        const std::vector<uint8_t>& bank = banks_.bank(0);
        // Past the end of the bank the write is left out, but the position and the wait still
        // advance, so the timing holds.
        if (bank_position_ < bank.size()) {
          const uint8_t gym[] = {format::kWritePort0, format::kSampleRegister, bank[bank_position_]};
          put(at, time_, gym, sizeof gym, -1);
        }
        ++bank_position_;
        wait(at, code & 0x0F);
        break;
      }
      case Op::kSeek:
        bank_position_ = base::le32(o);
        break;
      case Op::kStreamSetup:
        streams_.setup(o[0], o[1], o[2], o[3]);
        break;
      case Op::kStreamData:
        streams_.set_data(o[0], o[1], o[2], o[3]);
        break;
      case Op::kStreamRate: {
        const uint32_t hz = base::le32(o + 1);
        // The rate is used all the same; the note of it lets convert name a likely cause when the
        // output limit is passed.
        if (hz > kFastestRate) {
          ++omitted_.fast_rates;
          omitted_.fastest = std::max(omitted_.fastest, hz);
        }
        streams_.set_rate(o[0], hz, time_);
        break;
      }
      case Op::kStreamStart:
        streams_.start(o[0], base::le32(o + 1), o[5], base::le32(o + 6), time_);
        break;
      case Op::kStreamStop:
        streams_.stop(o[0]);
        break;
      case Op::kStreamBlock:
        if (!streams_.start_block(o[0], base::le16(o + 1), o[3], time_)) {
          ++omitted_.missing_blocks;
        }
        break;
    }
    read_to_ = std::max(read_to_, position());
  }
}

bool VgmReader::take(uint64_t at, uint64_t length) {
  // `length` counts the command byte, which is already read, hence the length - 1 operands below.
  // A 3-byte command at end_ - 2 does not fit.
  if (at + length <= end_) {
    base::read_bytes(*reader_, operands_, length - 1);
    if (!reader_->exhausted()) {
      return true;
    }
  }
  cut(at);
  return false;
}

void VgmReader::cut(uint64_t at) {
  // Once cut, the end of the commands is there: a later pass stops before it.
  omitted_.cut_at = at;
  end_ = at;  // a command cut off ends the commands, so a loop still jumps back
}

bool VgmReader::data_block(uint64_t at) {
  const int type = operands_[1];
  // operands_[0] is the 0x66 after the command byte, so the type and size start one further on.
  // The top bit is not part of the size.
  const uint64_t size = base::le32(operands_ + 2) & 0x7FFFFFFF;
  if (at + 7 + size > end_) {
    cut(at);
    return false;
  }
  // A block is appended the first time it is read, not again after a jump
  // back to the loop point; a table is read each time.
  const bool fresh = type < 0x7F && first_read(at);
  // Stays -1 unless this call adds a block, so that the undoing below touches no earlier block.
  int appended = -1;
  if (fresh && type < 0x40) {
    banks_.append(type, size, *reader_, at);
    appended = type;
  } else if (fresh && type < 0x7F) {
    banks_.append_compressed(type - 0x40, size, *reader_, at);
    appended = type - 0x40;
  } else if (type == 0x7F) {
    banks_.read_table(size, *reader_, at);
  } else {
    base::skip_bytes(*reader_, size);
  }
  if (reader_->exhausted()) {
    if (appended >= 0) {
      banks_.take_back(appended);
      // first_read has already noted this offset; it goes too, so that blocks_at_ lists only
      // blocks the banks hold.
      blocks_at_.erase(std::find(blocks_at_.begin(), blocks_at_.end(), at));
    }
    cut(at);
    return false;
  }
  return true;
}

void VgmReader::wait(uint64_t at, uint64_t samples) {
  // A frame at a time, so that each run of stream writes lies in one frame
  // and the frame ends fall between runs.
  const uint64_t end = time_ + samples;
  for (uint64_t from = time_; from < end;) {
    // From time 700, a wait of 100 is played to 735 and then to 800. A wait of 0 skips the loop.
    const uint64_t to = std::min(end, (from / kSamplesPerFrame + 1) * kSamplesPerFrame);
    streams_.play_until(to, [&](const format::StreamRun& run) { put_run(at, run); });
    from = to;
  }
  time_ = end;
  // Frames are charged as time passes, though their ends are sent only before the next write or at
  // the log's end. A long silence is thus refused at its own command.
  if (time_ >= next_frame_charged_) [[unlikely]] {
    charge_frames(at, time_ / kSamplesPerFrame);
  }
}

void VgmReader::put(uint64_t at, uint64_t time, const uint8_t* bytes, size_t size, int stream) {
  const uint64_t frames = time / kSamplesPerFrame;
  // Ends of the frames before this write go out first, or it would land in too early a frame.
  if (frames > frames_) [[unlikely]] {
    frame_ends_until(at, frames);
  }
  limit_.add(size, at);
  out_->command(at, bytes, size, stream);
}

void VgmReader::put_run(uint64_t at, const format::StreamRun& run) {
  // Looking at the run's start is enough, since wait lets no run cross a frame boundary.
  frame_ends_until(at, run.time / kSamplesPerFrame);
  // As one command at a time: a run past the limit makes the commands within
  // it before the refusal.
  const uint64_t within = limit_.left() / run.size;
  // With 10 bytes left and writes of 3 bytes, a run of 5 sends 3 of them before the limit is
  // charged for all 15.
  if (within < run.count) [[unlikely]] {
    format::StreamRun part = run;
    part.count = within;
    out_->stream_run(at, part);
  }
  limit_.add(run.count * run.size, at);
  out_->stream_run(at, run);
}

void VgmReader::charge_frames(uint64_t at, uint64_t frames) {
  // Only the increase is charged, so frames charged in wait cost nothing again when their ends are
  // sent. After 3 frames the next charge falls due at 4 * 735 = 2940 samples.
  if (frames > frames_charged_) {
    // A max_frames of 0 means no limit.
    if (options_.max_frames != 0 && frames > options_.max_frames) [[unlikely]] {
      throw FrameLimitError(options_.max_frames, at);
    }
    limit_.add(frames - frames_charged_, at);
    frames_charged_ = frames;
    next_frame_charged_ = (frames + 1) * kSamplesPerFrame;
  }
}

void VgmReader::frame_ends_until(uint64_t at, uint64_t frames) {
  if (frames <= frames_) {
    return;
  }
  // Charged before the loop, so a refusal comes before any of these frame ends is sent.
  charge_frames(at, frames);
  const uint8_t frame_end = format::kFrameEnd;
  for (; frames_ < frames; ++frames_) {
    out_->command(at, &frame_end, 1, -1);
  }
}

bool VgmReader::first_read(uint64_t at) {
  // blocks_at_ is kept sorted for this search; an offset found in it was read on an earlier pass.
  const auto place = std::lower_bound(blocks_at_.begin(), blocks_at_.end(), at);
  if (place != blocks_at_.end() && *place == at) {
    return false;
  }
  blocks_at_.insert(place, at);
  return true;
}

bool VgmReader::reaches(uint64_t offset) {
  if (offset < position()) {
    return true;
  }
  // Skipping alone would not show whether a byte is there at `offset`; the peek does.
  base::skip_bytes(*reader_, offset - position());
  return (reader_->peek(), !reader_->exhausted());
}

void VgmReader::reopen_at(uint64_t offset) {
  if (!options_.reopen) {
    throw VgmError("this log cannot be read again for its loop");
  }
  std::unique_ptr<base::ByteSource> again = std::make_unique<ReopenedLog>(options_.reopen());
  reader_ = std::make_unique<base::ByteReader>(*again);
  // The old source is let go only after the reader built on it has been replaced.
  again_ = std::move(again);
  base_ = 0;
  // The reopened log starts at the file's first byte, so the absolute offset is skipped in full.
  base::skip_bytes(*reader_, offset);
}

std::optional<Gd3Tags> VgmReader::read_tags() {
  const uint64_t at = header_.gd3_start;
  // The reader only goes forward, so a tag behind it is given up; a missing or cut-off tag is no
  // error either.
  if (at == 0 || at < position()) {
    return std::nullopt;
  }
  base::skip_bytes(*reader_, at - position());
  uint8_t head[Gd3Tags::kHeaderSize] = {};
  base::read_bytes(*reader_, head, sizeof head);
  std::optional<Gd3Tags> tags = reader_->exhausted() ? std::nullopt : Gd3Tags::parse_header(head);
  if (tags) {
    // The declared length is capped before the buffer is made, so a false one cannot ask for
    // gigabytes.
    std::vector<uint8_t> texts(std::min(tags->length, kTagLimit));
    base::read_bytes(*reader_, texts.data(), texts.size());
    tags->parse_texts(texts);
  }
  return tags;
}

}  // namespace convrt::logs::vgm
