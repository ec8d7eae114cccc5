#ifndef CONVRT_DRIVER_CONVERSION_DRIVER_H_
#define CONVRT_DRIVER_CONVERSION_DRIVER_H_

#include <memory>
#include <string>

#include "convert/conversion.h"
#include "driver/console.h"
#include "driver/disk_interface.h"
#include "driver/log_word.h"

namespace convrt::driver {

/// The whole visible program: asks for the two names, opens both files,
/// converts, closes, and ends every failure through the one fatal error
/// report.
class ConversionDriver {
 public:
  ConversionDriver(Console& console, DiskInterface& disk) : console_(console), disk_(disk) {}
  /// Runs the dialogue and the conversion; returns the exit status.
  int run();

 private:
  void converse_and_convert();
  std::string ask(const char* prompt);
  void close_files(bool interrupted);
  void finish_report();

  Console& console_;
  DiskInterface& disk_;
  std::unique_ptr<LogFile> input_;
  std::unique_ptr<OutputFile> output_;
  std::unique_ptr<HeadKeepingSource> kept_input_;        ///< The input as converted, its first bytes kept.
  std::unique_ptr<convert::ConversionSink> conversion_;  ///< Released before the files it writes to.
};

}  // namespace convrt::driver

#endif  // CONVRT_DRIVER_CONVERSION_DRIVER_H_
