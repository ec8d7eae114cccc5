#ifndef CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_
#define CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace convrt::testing {

/// A picture rendered by a real SVG renderer, read back as pixels.
struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  ///< Four bytes a pixel, row after row.
  /// The pixel at (x, y) as red, green, blue, alpha.
  [[nodiscard]] std::array<int, 4> at(int x, int y) const;
};

/// Reads a PNG of 8-bit RGB or RGBA, not interlaced (what rsvg-convert
/// writes); anything else is thrown as `std::runtime_error`, which fails the
/// test with its words.
PngImage read_png(const std::vector<uint8_t>& bytes);

/// Whether librsvg's rsvg-convert is on PATH.
bool have_rsvg_convert();

/// Renders the SVG file `svg` with rsvg-convert, scaled by `zoom`; a refusal
/// is thrown as for `read_png`.
PngImage render_svg(const std::string& svg, double zoom = 1);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_
