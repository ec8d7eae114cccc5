#ifndef CONVRT_TESTS_SUPPORT_FIXTURES_H_
#define CONVRT_TESTS_SUPPORT_FIXTURES_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace convrt::testing {

/// Bytes from hexadecimal text; blanks and commas are ignored.
inline std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (const char ch : text) {
    if (ch == ' ' || ch == ',' || ch == '\n') {
      continue;
    }
    digits += ch;
    if (digits.size() == 2) {
      bytes.push_back(static_cast<uint8_t>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

inline std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

inline std::vector<uint8_t> repeat(uint8_t byte, size_t count) { return std::vector<uint8_t>(count, byte); }

/// The output of an empty log: the preamble and one record of the all-zero
/// state (every channel's level 31, sustain 127 and release 1).
inline std::vector<uint8_t> empty_log_output() {
  return hex("00 00 00 00 00 20 001F 1420 1908 011F 1520 1A08 021F 1620 1B08 031F 1720 1C08 041F 1820 1D08");
}

/// The complete run: channel 1 in algorithm 7 with four total levels, fnum
/// 0x269 at block 4, key on; three frame ends, key off, forty frame ends.
inline std::vector<uint8_t> complete_run_log() {
  return concat(
      {hex("01B007 014020 014410 014808 014C00 01A422 01A069 0128F0 000000 012800"), repeat(0, 40)});
}

/// Its 42 bytes of output: period 725, level 28, sustain and release, key on;
/// channels 2 to 5 in the all-zero state; key off after two idle frames;
/// one idle marker. The last nine unchanged frames are never written.
inline std::vector<uint8_t> complete_run_output() {
  return hex(
      "0000000000 20 82D5 001C 1420 1908 41 011F15201A08 021F16201B08 031F17201C08 041F18201D08 "
      "22 40 3F");
}

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_FIXTURES_H_
