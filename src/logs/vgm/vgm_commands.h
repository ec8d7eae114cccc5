#ifndef CONVRT_LOGS_VGM_VGM_COMMANDS_H_
#define CONVRT_LOGS_VGM_VGM_COMMANDS_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "base/byte_source.h"
#include "base/error.h"

namespace convrt::logs::vgm {

inline constexpr uint64_t kSampleRate = 44100;       ///< The VGM clock: samples a second.
inline constexpr uint64_t kSamplesPerFrame = 735;    ///< One GYM frame, 1/60 s.
inline constexpr uint32_t kNominalClock = 7670453;   ///< The YM2612 clock GYM logs assume.
inline constexpr uint64_t kBankLimit = 64ULL << 20;  ///< Sample bytes appended in all.
inline constexpr uint64_t kBlockLimit = 65536;       ///< Blocks appended in all.
inline constexpr int kBanks = 64;                    ///< Bank numbers 0x00 to 0x3F.
inline constexpr uint32_t kLatestVersion = 0x171;    ///< The last version whose rules are known.

/// A log the VGM rules refuse; `offset` is where in the file, or
/// `kNoOffset`.
struct VgmError : base::DataError {
  static constexpr uint64_t kNoOffset = UINT64_MAX;
  VgmError(const std::string& what, uint64_t at = kNoOffset)
      : base::DataError(at == kNoOffset ? what : what + " at offset " + std::to_string(at)), offset(at) {}
  uint64_t offset;
};

/// What a command byte does; the reader dispatches on it.
enum class Op : uint8_t {
  kUndefined,    ///< Refuses the log: the format says "stop instantly".
  kSkip,         ///< 0x00.
  kOtherChip,    ///< A chip other than the YM2612 and PSG: skipped by its length.
  kSecondChip,   ///< A second YM2612 or PSG: dropped.
  kPsgStereo,    ///< 0x4F: the PSG's stereo mask; GYM has no place for it.
  kPsg,          ///< 0x50 dd.
  kPort0,        ///< 0x52 aa dd.
  kPort1,        ///< 0x53 aa dd.
  kWait,         ///< 0x61 nnnn.
  kWaitNtsc,     ///< 0x62: 735 samples.
  kWaitPal,      ///< 0x63: 882 samples.
  kShortWait,    ///< 0x7n: n + 1 samples.
  kEnd,          ///< 0x66.
  kDataBlock,    ///< 0x67 0x66 tt ssssssss data.
  kBankWrite,    ///< 0x8n: the bank-0 byte to the DAC, then n samples.
  kSeek,         ///< 0xE0 dddddddd: the bank-0 position.
  kStreamSetup,  ///< 0x90 ss tt pp cc.
  kStreamData,   ///< 0x91 ss dd ll bb.
  kStreamRate,   ///< 0x92 ss ffffffff.
  kStreamStart,  ///< 0x93 ss aaaaaaaa mm llllllll.
  kStreamStop,   ///< 0x94 ss.
  kStreamBlock,  ///< 0x95 ss bbbb ff.
};

/// A command byte's meaning and its length in bytes, the command byte
/// included (for 0x67, the length before its data).
struct VgmCommandKind {
  Op op = Op::kUndefined;
  uint8_t length = 0;
};

/// The commands of one version: 0x40 to 0x4E grew a byte in 1.60.
using VgmCommandTable = std::array<VgmCommandKind, 256>;

constexpr VgmCommandTable make_vgm_command_table(bool from_1_60) {
  VgmCommandTable table{};
  const auto set = [&](int first, int last, Op op, int length) {
    for (int code = first; code <= last; ++code) {
      table[code] = {op, static_cast<uint8_t>(length)};
    }
  };
  set(0x00, 0x00, Op::kSkip, 1);
  set(0x30, 0x3F, Op::kOtherChip, 2);
  set(0x30, 0x30, Op::kSecondChip, 2);
  set(0x3F, 0x3F, Op::kSecondChip, 2);
  set(0x40, 0x4E, Op::kOtherChip, from_1_60 ? 3 : 2);
  set(0x4F, 0x4F, Op::kPsgStereo, 2);
  set(0x50, 0x50, Op::kPsg, 2);
  set(0x51, 0x5F, Op::kOtherChip, 3);
  set(0x52, 0x52, Op::kPort0, 3);
  set(0x53, 0x53, Op::kPort1, 3);
  set(0x61, 0x61, Op::kWait, 3);
  set(0x62, 0x62, Op::kWaitNtsc, 1);
  set(0x63, 0x63, Op::kWaitPal, 1);
  set(0x66, 0x66, Op::kEnd, 1);
  set(0x67, 0x67, Op::kDataBlock, 7);
  set(0x68, 0x68, Op::kOtherChip, 12);
  set(0x70, 0x7F, Op::kShortWait, 1);
  set(0x80, 0x8F, Op::kBankWrite, 1);
  set(0x90, 0x90, Op::kStreamSetup, 5);
  set(0x91, 0x91, Op::kStreamData, 5);
  set(0x92, 0x92, Op::kStreamRate, 6);
  set(0x93, 0x93, Op::kStreamStart, 11);
  set(0x94, 0x94, Op::kStreamStop, 2);
  set(0x95, 0x95, Op::kStreamBlock, 5);
  set(0xA0, 0xBF, Op::kOtherChip, 3);
  set(0xA2, 0xA3, Op::kSecondChip, 3);
  set(0xC0, 0xDF, Op::kOtherChip, 4);
  set(0xE0, 0xFF, Op::kOtherChip, 5);
  set(0xE0, 0xE0, Op::kSeek, 5);
  return table;
}

inline constexpr VgmCommandTable kCommandsBefore160 = make_vgm_command_table(false);
inline constexpr VgmCommandTable kCommandsFrom160 = make_vgm_command_table(true);

inline const VgmCommandTable& vgm_command_table(uint32_t version) {
  return version >= 0x160 ? kCommandsFrom160 : kCommandsBefore160;
}

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_VGM_COMMANDS_H_
