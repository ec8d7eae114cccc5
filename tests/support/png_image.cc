/*
 * Turns SVG files into pixels that a test can examine, and checks XML text, with the help of tools
 * installed on the machine. Both jobs look for their tool along PATH and run it as a separate
 * process. Rendering goes through a PNG file written beside the SVG, which is then decoded here
 * into four bytes a pixel. Rendering and decoding report trouble by throwing, while the XML check
 * returns it as text.
 */
#include "support/png_image.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/program_runner.h"

namespace convrt::testing {

namespace {

uint32_t big_endian(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Predicts a byte from its left (a), upper (b) and upper left (c) neighbours: the one nearest to a
// + b - c, ties going to a, then b. For 10, 20 and 15 the estimate is 15, so c is taken.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

}  // namespace

// The point must lie inside the picture. At width 10, (3, 2) is pixel 23 and starts at byte 92.
std::array<int, 4> PngImage::at(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

PngImage read_png(const std::vector<uint8_t>& bytes) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
    throw std::runtime_error("not a PNG");
  }
  PngImage image;
  int channels = 0;
  std::vector<uint8_t> packed;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence the 12 bytes
  // beside the data. The checksum is skipped, not compared.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = big_endian(&bytes[at]);
    const std::string type(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
    const uint8_t* data = &bytes[at + 8];
    if (at + 12 + length > bytes.size()) {
      throw std::runtime_error("a chunk runs past the end");
    }
    if (type == "IHDR") {
      image.width = static_cast<int>(big_endian(data));
      image.height = static_cast<int>(big_endian(data + 4));
      channels = data[9] == 6 ? 4 : data[9] == 2 ? 3 : 0;
      if (data[8] != 8 || channels == 0 || data[12] != 0) {
        throw std::runtime_error("not 8-bit RGB or RGBA without interlacing");
      }
    } else if (type == "IDAT") {
      // The compressed stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      packed.insert(packed.end(), data, data + length);
    }
    at += 12 + length;
  }
  const size_t stride = static_cast<size_t>(image.width) * static_cast<size_t>(channels);
  // Each row has one filter byte ahead of its pixels: 10 RGB pixels take 31 bytes here and 30 in
  // `pixels`.
  std::vector<uint8_t> raw((stride + 1) * static_cast<size_t>(image.height));
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, packed.data(), packed.size()) != Z_OK || size != raw.size()) {
    throw std::runtime_error("the image data do not inflate to the image's size");
  }
  std::vector<uint8_t> pixels(stride * static_cast<size_t>(image.height));
  for (size_t y = 0; y < static_cast<size_t>(image.height); ++y) {
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = &raw[y * (stride + 1) + 1];
    uint8_t* out = &pixels[y * stride];
    // Predictions use bytes already decoded, so rows must go from top to bottom and bytes from
    // left to right. Neighbours outside the picture count as 0, and the left one is a whole pixel
    // back, not one byte.
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    for (size_t x = 0; x < stride; ++x) {
      const int a = x >= static_cast<size_t>(channels) ? out[x - static_cast<size_t>(channels)] : 0;
      const int b = up != nullptr ? up[x] : 0;
      const int c =
          up != nullptr && x >= static_cast<size_t>(channels) ? up[x - static_cast<size_t>(channels)] : 0;
      const int predicted = filter == 1   ? a
                            : filter == 2 ? b
                            : filter == 3 ? (a + b) / 2
                            : filter == 4 ? paeth(a, b, c)
                                          : 0;
      // The sum wraps at 256, as the filters require: 200 + 100 gives 44.
      out[x] = static_cast<uint8_t>(in[x] + predicted);
    }
  }
  image.rgba.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  for (size_t i = 0; i < static_cast<size_t>(image.width) * static_cast<size_t>(image.height); ++i) {
    for (int k = 0; k < 4; ++k) {
      image.rgba[i * 4 + static_cast<size_t>(k)] =
          k < channels ? pixels[i * static_cast<size_t>(channels) + static_cast<size_t>(k)] : 255;
    }
  }
  return image;
}

std::optional<std::string> find_program(const std::string& name) {
  const char* const path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "";
  // The `<=` lets an empty last entry have its turn: "/bin:" yields "/bin" and then ".", and an
  // unset or empty PATH yields "." alone.
  for (size_t start = 0; start <= folders.size();) {
    const size_t colon = std::min(folders.find(':', start), folders.size());
    const std::string folder = colon > start ? folders.substr(start, colon - start) : ".";
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    // A folder can have its execute bit set too, so the candidate must also be a regular file.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = colon + 1;
  }
  return std::nullopt;
}

bool have_rsvg_convert() { return find_program("rsvg-convert").has_value(); }

PngImage render_svg(const std::string& svg, double zoom) {
  const std::optional<std::string> renderer = find_program("rsvg-convert");
  if (!renderer) {
    throw std::runtime_error("rsvg-convert is not on the PATH, to render " + svg);
  }
  const std::string png = svg + ".png";
  const Run run = run_program_at(renderer->c_str(), ".", "", {"-z", std::to_string(zoom), svg, "-o", png});
  // Checked before the PNG is read, so that a picture left at the same path by an earlier run does
  // not pass for the result of a refused one.
  if (run.status != 0) {
    throw std::runtime_error("rsvg-convert refused " + svg + ": " + run.err);
  }
  return read_png(read_file(png));
}

bool have_xml_checker() { return find_program("xmllint") || have_rsvg_convert(); }

std::optional<std::string> xml_fault(const std::string& text) {
  const std::optional<std::string> xmllint = find_program("xmllint");
  const std::optional<std::string> renderer = xmllint ? xmllint : find_program("rsvg-convert");
  if (!renderer) {
    return std::nullopt;
  }
  // `renderer` holds the path of either tool, so `xmllint` decides which arguments go with it.
  // Both read the text from standard input, and their normal output is suppressed or thrown away,
  // since the status carries the verdict.
  const Run run = xmllint ? run_program_at(renderer->c_str(), ".", text, {"--noout", "-"})
                          : run_program_at(renderer->c_str(), ".", text, {"-z", "0.01", "-o", "/dev/null"});
  if (run.status == 0) {
    return std::nullopt;
  }
  // A tool that fails without a word still gives a non-empty description.
  return run.err.empty() ? "refused, status " + std::to_string(run.status) : run.err;
}

}  // namespace convrt::testing
