#include "dump/log_listing.h"

#include <cstdio>
#include <memory>

#include "dump/gym_header.h"
#include "input/log_decoder.h"

namespace convrt::dump {

namespace {

std::string hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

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
      return "SSG-EG " + hex(value & 15);
  }
}

}  // namespace

std::string describe_write(int port, int reg, int value, const RegisterBank& bank) {
  const int k = reg & 3;
  const int channel = port * 3 + k + 1;
  const std::string ch = "ch" + std::to_string(channel);
  const std::string unconverted = channel == 6 ? " (ch6 is not converted)" : "";
  if (reg == kKeyRegister) {
    if (port == 1) {
      return "key register through port 1: repeats port 0's last key write";
    }
    const int field = value & 7;
    if (field == 7) {
      return "key write selecting no channel";
    }
    const int c = field < 4 ? field + 1 : field;
    return std::string((value & 0xF0) != 0 ? "key on" : "key off") + " ch" + std::to_string(c) +
           ((value & 0xF0) != 0 ? " (slots " + hex(value >> 4) + ")" : "") +
           (field == 3 ? " (field 3 acts as ch4)" : "");
  }
  if (reg < 0x30) {
    if (port == 0) {
      switch (reg) {
        case 0x22:
          return "LFO " + hex(value);
        case 0x24:
        case 0x25:
          return "timer A " + hex(value);
        case 0x26:
          return "timer B " + hex(value);
        case 0x27:
          return "timers and ch3 mode " + hex(value);
        case kSampleRegister:
          return "sample " + hex(value);
        case 0x2B:
          return std::string("sample output ") + ((value & 0x80) != 0 ? "on" : "off");
        default:
          break;
      }
    }
    return "register " + hex(reg) + " (unused)";
  }
  if (k == 3) {
    return "register " + hex(reg) + " (no channel)";
  }
  if (reg < 0xA0) {
    const int slot = reg & 0x0C;
    return ch + " slot +" + std::to_string(slot) + " " + slot_field(reg & 0xF0, slot, value) + unconverted;
  }
  if (reg >= 0xA0 && reg <= 0xA2) {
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
    return "ch3 special-mode frequency " + hex(value) + " (not converted)";
  }
  if (reg >= 0xB0 && reg <= 0xB2) {
    return ch + " algorithm " + std::to_string(value & 7) + ", feedback " + std::to_string((value >> 3) & 7) +
           unconverted;
  }
  if (reg >= 0xB4 && reg <= 0xB6) {
    return ch + " panning and modulation sensitivity " + hex(value) + " (not converted)";
  }
  return "register " + hex(reg) + " (unused)";
}

void list_log(ByteSource& log, std::ostream& out) {
  LogStart start = read_log_start(log);
  size_t offset = 0;  // of the next command, in the file or in the inflated commands
  if (start.kind == LogStart::kGymx) {
    const GymxHeader& h = *start.gymx;
    out << "header   GYMX, 428 bytes\n"
        << "  song       " << h.song << "\n  game       " << h.game << "\n  publisher  " << h.publisher
        << "\n  emulator   " << h.emulator << "\n  dumper     " << h.dumper << "\n  comment    " << h.comment
        << "\n  loop frame " << h.loop_frame << "\n";
    out << "warning: the converter skips only the first 256 bytes of any header, so it reads bytes 256 to "
           "427\n"
           "         of this one as commands; convrt-dump --raw-log makes a log it reads as intended\n";
    offset = GymxHeader::kSize;
    if (h.packed_size != 0) {
      out << "packed   the commands are packed with zlib: " << h.packed_size
          << " bytes unpacked; the converter cannot read them; listed inflated, offsets in the inflated "
             "commands\n";
    }
  } else if (start.kind == LogStart::kPlainHeader) {
    out << "header   256 bytes (the first byte is \"G\"), skipped\n";
    offset = 256;
  }
  const bool packed = start.kind == LogStart::kGymx && start.gymx->packed_size != 0;
  CommandSource commands(start, log, offset);
  if (packed) {
    offset = 0;
  }
  // A plain header shorter than 256 bytes leaves nothing to list.
  auto reader = std::make_unique<ByteReader>(commands);
  std::array<RegisterBank, 2> banks{};
  uint64_t frame = 1;
  char line[160];
  const auto take = [&](bool& ended) {
    const uint8_t byte = reader->next();
    ended = reader->exhausted();
    return byte;
  };
  for (;;) {
    bool ended = false;
    const size_t at = offset;
    const uint8_t command = take(ended);
    if (ended) {
      break;
    }
    ++offset;
    if (command == kFrameEnd) {
      std::snprintf(line, sizeof line, "@%-8zu 00        end of frame %llu\n", at,
                    static_cast<unsigned long long>(frame++));
      out << line;
    } else if (command == kWritePort0 || command == kWritePort1) {
      const int port = command - kWritePort0;
      const uint8_t reg = take(ended);
      const uint8_t value = ended ? 0 : take(ended);
      if (ended) {
        std::snprintf(line, sizeof line, "@%-8zu %02X        a write cut off by the end of the log\n", at,
                      command);
        out << line;
        break;
      }
      offset += 2;
      std::snprintf(line, sizeof line, "@%-8zu %02X %02X %02X  port %d  ", at, command, reg, value, port);
      out << line << describe_write(port, reg, value, banks[port]) << "\n";
      banks[port][reg] = value;
    } else if (command == kWritePsg) {
      const uint8_t value = take(ended);
      if (ended) {
        std::snprintf(line, sizeof line, "@%-8zu 03        a PSG write cut off by the end of the log\n", at);
        out << line;
        break;
      }
      ++offset;
      std::snprintf(line, sizeof line, "@%-8zu 03 %02X     PSG %s (not converted)\n", at, value,
                    hex(value).c_str());
      out << line;
    } else {
      std::snprintf(line, sizeof line, "@%-8zu %02X        not a command, skipped\n", at, command);
      out << line;
    }
  }
  std::snprintf(
      line, sizeof line,
      "end      %llu frame ends; the converter adds one at the end of a log not cut inside a command\n",
      static_cast<unsigned long long>(frame - 1));
  out << line;
}

}  // namespace convrt::dump
