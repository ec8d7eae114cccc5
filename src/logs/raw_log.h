#ifndef CONVRT_LOGS_RAW_LOG_H_
#define CONVRT_LOGS_RAW_LOG_H_

#include <optional>

#include "base/byte_source.h"
#include "format/gym_command_sink.h"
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

/// Reads the commands of a log as `write_raw_log` writes them, without
/// packing into bytes what is not bytes already: a GYM log's command bytes
/// go to `bytes` in blocks, the commands a VGM becomes to `commands`.
std::optional<vgm::VgmReport> read_commands(OpenedLog& opened, base::ByteSink& bytes,
                                            format::GymCommandSink& commands);
std::optional<vgm::VgmReport> read_commands(base::ByteSource& log, base::ByteSink& bytes,
                                            format::GymCommandSink& commands, const ReadOptions& options);

}  // namespace convrt::logs

#endif  // CONVRT_LOGS_RAW_LOG_H_
