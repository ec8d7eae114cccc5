/*
 * Writes a log as text, a line for each command. list_log opens the log and gives a VGM to
 * list_vgm, whose reader pushes its commands through VgmLines; from other logs it pulls them one
 * at a time out of a GymCommandReader. Both ways lead to GymCommandLines, which numbers the frame
 * ends and remembers register values so that describe_write can join the two halves of a
 * frequency. It also buffers its text, so end() has to run before anything else is written after
 * the commands.
 */
#include "dump/log_listing.h"

#include <cstdio>
#include <memory>
#include <optional>

#include "base/byte_reader.h"
#include "base/text_format.h"
#include "files/safe_text.h"
#include "format/gym_command_reader.h"
#include "format/ym2612.h"
#include "logs/opened_log.h"
#include "logs/vgm/vgm_reader.h"
#include "logs/vgm/vgm_warnings.h"

namespace convrt::dump {

namespace {

// Takes the register's high four bits as group and its offset within the channel as slot; the
// default is left with group 0x90. In group 0x30 a value of 0x71 reads as detune 7, multiple 1.
std::string slot_field(int group, int slot, int value) {
  switch (group) {
    case 0x30:
      return "detune " + std::to_string((value >> 4) & 7) + ", multiple " + std::to_string(value & 15);
    case 0x40:
      return "total level " + std::to_string(value & 0x7F);
    case 0x50:
      return "attack rate " + std::to_string(value & 0x1F) + ", key scale " + std::to_string(value >> 6);
    case 0x60:
      return "first decay rate " + std::to_string(value & 0x1F) +
             (value & 0x80 ? ", amplitude modulation" : "");
    case 0x70:
      // The converter reads all eight bits of slot +12's second decay rate.
      return "second decay rate " + std::to_string(value & 0x1F) +
             (slot == 12 && value > 0x1F ? " (read as " + std::to_string(value) + " by the converter)" : "");
    case 0x80:
      return "sustain level " + std::to_string(value >> 4) + ", release rate " + std::to_string(value & 15);
    default:
      return "SSG-EG " + base::hex(value & 15);
  }
}

}  // namespace

// Goes through the register map from low to high, so each test relies on the ranges already
// returned above it. The bank must be that of the write's own port, holding the values written
// before.
std::string describe_write(int port, int reg, int value, const convert::RegisterBank& bank) {
  const int k = reg & 3;
  if (reg == format::kKeyRegister) {
    if (port == 1) {
      return "key register through port 1: repeats port 0's last key write";
    }
    const auto key = format::decode_key_write(value);
    if (!key) {
      return "key write selecting no channel";
    }
    return std::string(key->on ? "key on" : "key off") + " ch" + std::to_string(key->channel) +
           (key->on ? " (slots " + base::hex(value >> 4) + ")" : "") +
           ((value & 7) == 3 ? " (field 3 acts as ch4)" : "");
  }
  // Port 1 has no registers of its own down here, so its writes fall through to the unused text.
  if (reg < 0x30) {
    if (port == 0) {
      switch (reg) {
        case 0x22:
          return "LFO " + base::hex(value);
        case 0x24:
        case 0x25:
          return "timer A " + base::hex(value);
        case 0x26:
          return "timer B " + base::hex(value);
        case 0x27:
          return "timers and ch3 mode " + base::hex(value);
        case format::kSampleRegister:
          return "sample " + base::hex(value);
        case 0x2B:
          return std::string("sample output ") + ((value & 0x80) != 0 ? "on" : "off");
        default:
          break;
      }
    }
    return "register " + base::hex(reg) + " (unused)";
  }
  // The low two bits pick one of a port's three channels, and 3 picks none. Returning now keeps 3
  // away from channel_of and takes registers such as 0xA3 and 0xAB out of the ranges below.
  if (k == 3) {
    return "register " + base::hex(reg) + " (no channel)";
  }
  const int channel = format::channel_of(port, k);
  const std::string ch = "ch" + std::to_string(channel);
  const std::string unconverted = channel == 6 ? " (ch6 is not converted)" : "";
  if (reg < 0xA0) {
    const int slot = reg & 0x0C;
    return ch + " slot +" + std::to_string(slot) + " " + slot_field(reg & 0xF0, slot, value) + unconverted;
  }
  if (reg >= 0xA0 && reg <= 0xA2) {
    // The high bits come from the last write to the matching register 0xA4 to 0xA6. With 0x22
    // there, a low byte of 0x69 gives frequency number 617 (2 * 256 + 105) and block 4.
    const int high = bank[0xA4 + k];
    return ch + " frequency number " + std::to_string((high & 7) << 8 | value) + ", block " +
           std::to_string((high >> 3) & 7) + unconverted;
  }
  if (reg >= 0xA4 && reg <= 0xA6) {
    return ch + " block " + std::to_string((value >> 3) & 7) +
           ", frequency number bits 8-10 = " + std::to_string(value & 7) + " (taken with the next low byte)" +
           unconverted;
  }
  if (reg >= 0xA8 && reg <= 0xAE) {
    return "ch3 special-mode frequency " + base::hex(value) + " (not converted)";
  }
  if (reg >= 0xB0 && reg <= 0xB2) {
    return ch + " algorithm " + std::to_string(value & 7) + ", feedback " + std::to_string((value >> 3) & 7) +
           unconverted;
  }
  if (reg >= 0xB4 && reg <= 0xB6) {
    return ch + " panning and modulation sensitivity " + base::hex(value) + " (not converted)";
  }
  return "register " + base::hex(reg) + " (unused)";
}

GymCommandLines::GymCommandLines(std::ostream& out) : out_(out) {}

// Writes out what is still buffered when end() was not reached, for instance while an exception
// unwinds the listing. Another exception must not leave a destructor, hence the catch.
GymCommandLines::~GymCommandLines() {
  try {
    flush();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a stream that throws ends the listing either way
  }
}

void GymCommandLines::flush() {
  out_.write(lines_.data(), static_cast<std::streamsize>(lines_.size()));
  lines_.clear();
}

namespace {

void append_decimal(std::string& line, uint64_t value) {
  // A 64-bit value has at most 20 decimal digits. They are filled in from the back, and the loop
  // runs at least once so that 0 gives "0".
  char digits[24];
  char* const end = digits + sizeof digits;
  char* at = end;
  do {
    *--at = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  line.append(at, end);
}

/// "@OFFSET" padded to 9 characters and a blank: by hand, with the rest of
/// the lines of writes and frame ends, which are most of a listing.
void append_offset(std::string& line, uint64_t offset) {
  const size_t start = line.size();
  line += '@';
  append_decimal(line, offset);
  // Offset 42 takes 3 characters and gets 7 blanks, 10 in all. An offset of 9 digits or more
  // overruns the column but still gets one blank.
  line.append(std::max<size_t>(start + 9, line.size()) - line.size() + 1, ' ');
}

}  // namespace

// Adds one line to the buffer. A size of 0 stands for a command cut off by the end of the log;
// bytes[0] must hold its code even then, as it is read before the size is looked at.
void GymCommandLines::command(uint64_t at, const uint8_t* bytes, size_t size, std::string_view note) {
  const int code = bytes[0];
  append_offset(lines_, at);
  lines_ += base::hex_byte(code);
  if ((code == format::kWritePort0 || code == format::kWritePort1) && size == 3) {
    const int port = code - format::kWritePort0;
    for (int i = 1; i < 3; ++i) {
      lines_ += ' ';
      lines_ += base::hex_byte(bytes[i]);
    }
    lines_ += "  port ";
    lines_ += static_cast<char>('0' + port);
    lines_ += "  ";
    lines_ += describe_write(port, bytes[1], bytes[2], banks_[port]);
    // Remembered for a later low frequency byte. Each port has its own bank, because both use the
    // same register numbers for different channels.
    banks_[port][bytes[1]] = bytes[2];
  } else if (code == format::kFrameEnd) {
    lines_ += "        end of frame ";
    // Counted before it is printed, so the first frame end is number 1 and end() reports the same
    // total.
    append_decimal(lines_, ++frames_);
  } else if (code == format::kWritePsg && size == 2) {
    lines_ += ' ';
    lines_ += base::hex_byte(bytes[1]);
    lines_ += "     PSG ";
    lines_ += base::hex(bytes[1]);
    lines_ += " (not converted)";
  } else if (size == 1) {
    lines_ += "        not a command, skipped";
  } else {
    lines_ += code == format::kWritePsg ? "        a PSG write cut off by the end of the log"
                                       : "        a write cut off by the end of the log";
  }
  lines_ += note;
  lines_ += '\n';
  // Checked only after a whole line, so the buffer can run past the block size by part of a line.
  if (lines_.size() >= base::kBlockSize) {
    flush();
  }
}

void GymCommandLines::end() {
  // The buffered lines go out first, since the closing line is written straight to the stream.
  flush();
  char line[160];
  std::snprintf(
      line, sizeof line,
      "end      %llu frame ends; the converter adds one at the end of a log not cut inside a command\n",
      static_cast<unsigned long long>(frames_));
  out_ << line;
}

namespace {

/// A VGM header's time field: samples, seconds and the frames they span.
std::string sample_time(uint64_t samples) {
  char text[96];
  // The frames are rounded up: one sample more than a whole frame counts as 2 frames, while 0
  // samples stay 0.
  std::snprintf(text, sizeof text, "%llu samples: %.2f s, %llu frames",
                static_cast<unsigned long long>(samples),
                static_cast<double>(samples) / logs::vgm::kSampleRate,
                static_cast<unsigned long long>((samples + logs::vgm::kSamplesPerFrame - 1) /
                                                logs::vgm::kSamplesPerFrame));
  return text;
}

/// The GYM commands of a VGM, listed as they come.
class VgmLines : public format::GymCommandSink {
 public:
  explicit VgmLines(std::ostream& out) : lines(out) {}
  void command(uint64_t offset, const uint8_t* bytes, size_t size, int stream) override {
    // The note is rebuilt only when the stream number changes, not for each write of a long run. A
    // negative number means no stream and gives an empty note, which is also the state at the
    // start.
    if (stream != note_stream_) {
      note_stream_ = stream;
      note_ = stream < 0 ? "" : " (stream " + std::to_string(stream) + ")";
    }
    lines.command(offset, bytes, size, note_);
  }
  GymCommandLines lines;

 private:
  int note_stream_ = -1;
  std::string note_;  ///< Of `note_stream_`.
};

std::vector<std::string> list_vgm(logs::vgm::VgmReader& reader, bool inflated, std::ostream& out) {
  const logs::vgm::VgmHeader& h = reader.header();
  out << "header   VGM " << h.version_text() << ", commands from offset " << h.data_start
      << (inflated ? " (offsets in the inflated data)" : "") << "\n  YM2612     " << h.ym2612_clock
      << " Hz\n  PSG        " << h.psg_clock << " Hz\n  rate       " << h.rate << " Hz\n  total      "
      << sample_time(h.total_samples) << "\n  loop       " << sample_time(h.loop_samples);
  // A loop start of 0 means that there is no offset to show.
  if (h.loop_start != 0) {
    out << ", from offset " << h.loop_start;
  }
  out << "\n";
  VgmLines lines(out);
  std::vector<std::string> warnings = logs::vgm::warning_texts(reader.convert(lines));
  // Flushes the command lines, which would otherwise come out after the tags written below.
  lines.lines.end();
  const std::optional<logs::vgm::Gd3Tags>& tags = reader.tags();
  if (!tags) {
    out << "tags     none after the commands\n";
    return warnings;
  }
  out << "tags     GD3 " << base::bcd_version(tags->version) << "\n";
  for (size_t i = 0; i < logs::vgm::Gd3Tags::kTexts; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "  %-18s ", std::string(logs::vgm::Gd3Tags::kNames[i]).c_str());
    const std::string line = name + files::safe_text(tags->texts[i]);
    // Drops the padding after a name whose text is empty, along with any blanks at the end of a
    // text.
    out << line.substr(0, line.find_last_not_of(' ') + 1) << "\n";
  }
  return warnings;
}

}  // namespace

// Returns the warnings of a VGM for the caller to report. For other logs the list is empty, and
// the warning about a GYMX header is written into the listing itself.
std::vector<std::string> list_log(base::ByteSource& log, std::ostream& out,
                                  const logs::ReadOptions& options) {
  logs::OpenedLog opened(log, options);
  if (logs::vgm::VgmReader* reader = opened.vgm()) {
    return list_vgm(*reader, opened.inflated(), out);
  }
  const logs::GymxHeader* gymx = opened.gymx();
  const bool packed = gymx != nullptr && gymx->packed_size != 0;
  // Offsets are in the file, or in the inflated commands of a packed log.
  uint64_t base = 0;
  if (gymx) {
    const logs::GymxHeader& h = *gymx;
    out << "header   GYMX, 428 bytes\n"
        << "  song       " << files::safe_text(h.song) << "\n  game       " << files::safe_text(h.game)
        << "\n  publisher  " << files::safe_text(h.publisher) << "\n  emulator   "
        << files::safe_text(h.emulator) << "\n  dumper     " << files::safe_text(h.dumper)
        << "\n  comment    " << files::safe_text(h.comment) << "\n  loop frame " << h.loop_frame << "\n";
    out << "warning: the converter skips only the first " << format::kHeaderSize
        << " bytes of any header, so it reads bytes 256 to 427\n"
           "         of this one as commands; convrt-dump --raw-log makes a log it reads as intended\n";
    if (packed) {
      out << "packed   the commands are packed with zlib: " << h.packed_size
          << " bytes unpacked; the converter cannot read them; listed inflated, offsets in the inflated "
             "commands\n";
    } else {
      // Unpacked commands follow the header in the file, so the first is listed at @428. For
      // packed ones the base stays 0, the start of the inflated data.
      base = logs::GymxHeader::kSize;
    }
  }
  base::ByteReader input(*opened.gym_commands());
  // After a GYMX header the commands begin at once; any other log is read
  // by the converter's header rule.
  format::GymCommandReader commands(
      input, gymx != nullptr ? format::HeaderRule::kNone : format::HeaderRule::kSkipOnMark);
  if (commands.header_skipped()) {
    out << "header   " << format::kHeaderSize << " bytes (the first byte is \"G\"), skipped\n";
  }
  GymCommandLines lines(out);
  format::GymCommand command;
  for (;;) {
    // Taken before next(), which moves the position past the command.
    const uint64_t at = base + commands.position();
    // The implicit frame end has no byte in the log, so it gets no line and is not counted; the
    // closing line mentions it instead.
    if (!commands.next(command) || command.end == format::GymCommand::kImplicitFrameEnd) {
      break;
    }
    const bool psg = command.code == format::kWritePsg;
    const bool write = command.code == format::kWritePort0 || command.code == format::kWritePort1;
    // A PSG write has a single data byte, kept in value, so it moves up to second place; other
    // writes carry the register there.
    const uint8_t bytes[] = {command.code, psg ? command.value : command.reg, command.value};
    const bool cut = command.end == format::GymCommand::kCut;
    // A cut command is passed with size 0, which selects the cut-off text, and nothing can follow
    // it.
    lines.command(at, bytes, cut ? 0 : psg ? 2 : write ? 3 : 1);
    if (cut) {
      break;
    }
  }
  lines.end();
  return {};
}

}  // namespace convrt::dump
