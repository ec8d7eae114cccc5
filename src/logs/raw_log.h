#ifndef CONVRT_LOGS_RAW_LOG_H_
#define CONVRT_LOGS_RAW_LOG_H_

#include <optional>

#include "base/byte_source.h"
#include "logs/opened_log.h"
#include "logs/read_options.h"
#include "logs/vgm/vgm_reader.h"

namespace convrt::logs {

/// Writes the commands of a log alone, for the converter: a "GYMX" header
/// dropped and packed commands inflated; a VGM turned into GYM commands; any
/// other log copied unchanged. Gzip data are inflated first. Streams in
/// blocks. Returns what a VGM's conversion has to tell; nothing for the others.
std::optional<vgm::VgmReport> write_raw_log(base::ByteSource& log, base::ByteSink& out,
                                            const ReadOptions& options = {});

/// The same for a log already opened, for callers that want to know more of
/// it (its kind, its tags) than its commands.
std::optional<vgm::VgmReport> write_raw_log(OpenedLog& opened, base::ByteSink& out);

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_RAW_LOG_H_
