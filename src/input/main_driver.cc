#include "input/main_driver.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "input/conversion.h"

namespace convrt {

// A plain driver until the console program lands: two names on standard input.
int main_driver(int /*argc*/, char** /*argv*/) {
  std::string in_name;
  std::string out_name;
  if (!std::getline(std::cin, in_name) || !std::getline(std::cin, out_name)) {
    return 1;
  }
  std::ifstream in(in_name, std::ios::binary);
  const std::vector<uint8_t> log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<uint8_t> out = convert_log(log);
  std::ofstream(out_name, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                  static_cast<std::streamsize>(out.size()));
  return 0;
}

}  // namespace convrt
