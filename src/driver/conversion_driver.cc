#include "driver/conversion_driver.h"

#include <cstdio>
#include <string_view>

#include "base/exit_status.h"
#include "convert/conversion.h"
#include "driver/fatal_error.h"
#include "driver/file_name.h"
#include "driver/log_word.h"

namespace convrt::driver {

namespace {

/// The module the report names, padded to eight characters.
constexpr std::string_view kModule = "CONVRT";
constexpr size_t kModuleWidth = 8;

/// The report's address: the failing operation and the error number, as two
/// groups of four upper-case hexadecimal digits.
std::string address(const FatalError& error) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(error.operation),
                static_cast<unsigned>(error.error_number) & 0xFFFF);
  return text;
}

}  // namespace

std::string ConversionDriver::ask(const char* prompt) {
  console_.write(prompt);
  console_.write("? ");
  for (;;) {
    if (auto name = first_field(console_.read_line())) {
      return *name;
    }
    console_.new_line();
    console_.line("Redo from start");
    console_.write("? ");
  }
}

void ConversionDriver::converse_and_convert() {
  console_.new_line();
  const std::string in_name = ask("infile ");
  const std::string out_name = ask("outfile ");
  console_.new_line();
  console_.line("Opening files...");
  for (const std::string* name : {&in_name, &out_name}) {
    if (const auto error = name_error(*name)) {
      throw FatalError{*error, name == &in_name ? Operation::kOpenInput : Operation::kOpenOutput};
    }
  }
  input_ = disk_.open_input(in_name);
  output_ = disk_.open_output(out_name, *input_);
  console_.line("Converting...");
  console_.new_line();

  kept_input_ = std::make_unique<HeadKeepingSource>(*input_);
  conversion_ = std::make_unique<convert::ConversionSink>(*output_);
  conversion_->convert_all(*kept_input_);
  conversion_.reset();
  input_->close();
  input_.reset();
  output_->close();
  output_.reset();
  // Said only after a normal end: the transcript and the output stay as they are.
  if (const auto word = log_word(kept_input_->head(), in_name, out_name)) {
    console_.note(*word);
  }
}

void ConversionDriver::close_files(bool interrupted) {
  // Every byte produced before the failure is kept. A second failure here
  // (the same full disk, say) cannot be reported any better than the first.
  // After a signal nothing may wait any more: what is pending goes out once,
  // as far as the output takes it at once.
  if (interrupted && output_) {
    output_->stop_blocking();
  }
  try {
    if (conversion_) {
      conversion_->flush();
    }
  } catch (const FatalError&) {
  } catch (const Interrupted&) {
    if (output_) {
      output_->stop_blocking();
    }
  }
  conversion_.reset();
  try {
    if (input_) {
      input_->close();
    }
  } catch (const FatalError&) {
  }
  try {
    if (output_) {
      output_->close();
    }
  } catch (const FatalError&) {
  }
  input_.reset();
  output_.reset();
}

void ConversionDriver::finish_report() {
  if (console_.interactive()) {
    console_.new_line();
    console_.write("Hit any key to return to system");
    console_.discard_pending();
    console_.wait_key();
    console_.new_line();
  }
}

int ConversionDriver::run() {
  try {
    converse_and_convert();
    return base::kExitSuccess;
  } catch (const FatalError& error) {
    close_files(false);
    console_.new_line();
    std::string module(kModule);
    module.resize(kModuleWidth, ' ');
    console_.line(std::string(error.message) + " in module " + module + " at address " + address(error));
    finish_report();
    return base::kExitFailure;
  } catch (const Interrupted&) {
    close_files(true);
    console_.discard_pending();
    console_.new_line();
    console_.line("*Break*");
    finish_report();
    return base::kExitInterrupted;
  }
}

}  // namespace convrt::driver
