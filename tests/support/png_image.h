#ifndef CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_
#define CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_

#include <array>
#include <cstdint>
#include <optional>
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

/// The first executable file named `name` in the folders of PATH, as the
/// shell would find it; looked up in the file system alone, so that no
/// failure to start a process, as under load, can hide an installed tool.
std::optional<std::string> find_program(const std::string& name);

/// Whether librsvg's rsvg-convert is on PATH.
bool have_rsvg_convert();

/// Renders the SVG file `svg` with the rsvg-convert on PATH, scaled by
/// `zoom`; none there, or a refusal, is thrown as for `read_png`.
PngImage render_svg(const std::string& svg, double zoom = 1);

/// Whether xmllint or rsvg-convert is on PATH to check XML with.
bool have_xml_checker();

/// Whether `text` is well-formed XML, as xmllint (or, without it,
/// rsvg-convert) reads it: nothing when it is, or when there is neither,
/// else what the parser said.
std::optional<std::string> xml_fault(const std::string& text);

}  // namespace convrt::testing

#endif  // CONVRT_TESTS_SUPPORT_PNG_IMAGE_H_
