#ifndef CONVRT_LOGS_VGM_VGM_WARNINGS_H_
#define CONVRT_LOGS_VGM_VGM_WARNINGS_H_

#include <optional>
#include <string>
#include <vector>

#include "logs/vgm/vgm_reader.h"

namespace convrt::logs::vgm {

/// What the conversion left out that it counts, each as "N writes to a
/// second YM2612 or PSG" and the like, in the order of the warnings; only
/// those of which there was any.
std::vector<std::string> left_out_texts(const Omissions& omitted);

/// The warnings of a VGM's conversion, each a sentence once with its count,
/// as the programs print them.
std::vector<std::string> warning_texts(const VgmReport& report);

/// Those of a log that may not be a VGM: none for the others.
inline std::vector<std::string> warning_texts(const std::optional<VgmReport>& report) {
  return report ? warning_texts(*report) : std::vector<std::string>{};
}

}  // namespace convrt::logs::vgm

#endif  // CONVRT_LOGS_VGM_VGM_WARNINGS_H_
