#include "dump/log_listing.h"

#include <cstdio>
#include <memory>

#include "dump/log_start.h"
#include "dump/safe_text.h"
#include "input/chip_registers.h"
#include "input/command_reader.h"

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
  const int channel = channel_of(port, k);
  const std::string ch = "ch" + std::to_string(channel);
  const std::string unconverted = channel == 6 ? " (ch6 is not converted)" : "";
  if (reg == kKeyRegister) {
    if (port == 1) {
      return "key register through port 1: repeats port 0's last key write";
    }
    const auto key = decode_key_write(value);
    if (!key) {
      return "key write selecting no channel";
    }
    return std::string(key->on ? "key on" : "key off") + " ch" + std::to_string(key->channel) +
           (key->on ? " (slots " + hex(value >> 4) + ")" : "") +
           ((value & 7) == 3 ? " (field 3 acts as ch4)" : "");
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
  const bool gymx = start.kind == LogStart::kGymx;
  const bool packed = gymx && start.gymx->packed_size != 0;
  // Offsets are in the file, or in the inflated commands of a packed log.
  uint64_t base = 0;
  if (gymx) {
    const GymxHeader& h = *start.gymx;
    out << "header   GYMX, 428 bytes\n"
        << "  song       " << safe_text(h.song) << "\n  game       " << safe_text(h.game) << "\n  publisher  "
        << safe_text(h.publisher) << "\n  emulator   " << safe_text(h.emulator) << "\n  dumper     "
        << safe_text(h.dumper) << "\n  comment    " << safe_text(h.comment) << "\n  loop frame "
        << h.loop_frame << "\n";
    out << "warning: the converter skips only the first " << kHeaderSize
        << " bytes of any header, so it reads bytes 256 to 427\n"
           "         of this one as commands; convrt-dump --raw-log makes a log it reads as intended\n";
    if (packed) {
      out << "packed   the commands are packed with zlib: " << h.packed_size
          << " bytes unpacked; the converter cannot read them; listed inflated, offsets in the inflated "
             "commands\n";
    } else {
      base = GymxHeader::kSize;
    }
  }
  CommandSource source(start, log, gymx ? GymxHeader::kSize : 0);
  ByteReader input(source);
  // After a GYMX header the commands begin at once; any other log is read
  // by the converter's header rule.
  CommandReader commands(input, gymx ? HeaderRule::kNone : HeaderRule::kSkipOnMark);
  if (commands.header_skipped()) {
    out << "header   " << kHeaderSize << " bytes (the first byte is \"G\"), skipped\n";
  }
  std::array<RegisterBank, 2> banks{};
  uint64_t frame = 1;
  char line[160];
  Command command;
  for (;;) {
    const auto at = static_cast<unsigned long long>(base + commands.position());
    if (!commands.next(command) || command.end == Command::kImplicitFrameEnd) {
      break;
    }
    if (command.end == Command::kCut) {
      std::snprintf(line, sizeof line, "@%-8llu %02X        a %swrite cut off by the end of the log\n", at,
                    command.code, command.code == kWritePsg ? "PSG " : "");
      out << line;
      break;
    }
    if (command.code == kFrameEnd) {
      std::snprintf(line, sizeof line, "@%-8llu 00        end of frame %llu\n", at,
                    static_cast<unsigned long long>(frame++));
      out << line;
    } else if (command.code == kWritePort0 || command.code == kWritePort1) {
      const int port = command.code - kWritePort0;
      std::snprintf(line, sizeof line, "@%-8llu %02X %02X %02X  port %d  ", at, command.code, command.reg,
                    command.value, port);
      out << line << describe_write(port, command.reg, command.value, banks[port]) << "\n";
      banks[port][command.reg] = command.value;
    } else if (command.code == kWritePsg) {
      std::snprintf(line, sizeof line, "@%-8llu 03 %02X     PSG %s (not converted)\n", at, command.value,
                    hex(command.value).c_str());
      out << line;
    } else {
      std::snprintf(line, sizeof line, "@%-8llu %02X        not a command, skipped\n", at, command.code);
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
