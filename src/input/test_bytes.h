#ifndef CONVRT_INPUT_TEST_BYTES_H_
#define CONVRT_INPUT_TEST_BYTES_H_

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

}  // namespace convrt::testing

#endif  // CONVRT_INPUT_TEST_BYTES_H_
