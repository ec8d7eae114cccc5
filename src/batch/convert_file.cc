#include "batch/convert_file.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "batch/census.h"
#include "convert/conversion.h"
#include "files/file_source.h"
#include "files/output_lock.h"
#include "files/result_file.h"
#include "files/safe_text.h"
#include "format/event_stream_reader.h"
#include "logs/raw_log.h"

namespace convrt::batch {

namespace {

/// A source or sink that counts the bytes passing through.
class CountingSource : public base::ByteSource {
 public:
  explicit CountingSource(base::ByteSource& source) : source_(source) {}
  size_t read(uint8_t* data, size_t capacity) override {
    const size_t n = source_.read(data, capacity);
    count_ += n;
    return n;
  }
  [[nodiscard]] uint64_t count() const { return count_; }

 private:
  base::ByteSource& source_;
  uint64_t count_ = 0;
};

class CountingSink : public base::ByteSink {
 public:
  explicit CountingSink(base::ByteSink& sink) : sink_(sink) {}
  void write(const uint8_t* data, size_t size) override {
    sink_.write(data, size);
    count_ += size;
  }
  [[nodiscard]] uint64_t count() const { return count_; }

 private:
  base::ByteSink& sink_;
  uint64_t count_ = 0;
};

/// The regular file a name stands for, by device and inode; nullopt for none
/// (a pipe or a device is no file to overwrite).
std::optional<std::pair<dev_t, ino_t>> identity(const std::string& name, int descriptor) {
  struct stat info {};
  const int status = descriptor >= 0 ? ::fstat(descriptor, &info) : ::stat(name.c_str(), &info);
  if (status != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return std::make_pair(info.st_dev, info.st_ino);
}

/// Whether `output` is the file `input` names, by whatever path or link.
bool same_file(const std::string& input, const std::string& output) {
  const auto in = identity(input, input == "-" ? 0 : -1);
  const auto out = identity(output, output == "-" || output == "/dev/stdout" ? 1 : -1);
  return in && out && *in == *out;
}

/// The frames an event stream represents, as the inspector's summary counts
/// them: each record and the unchanged frames before it, 31 for an idle
/// marker.
uint64_t frames_represented(const std::string& stream) {
  files::FileSource source(stream);
  format::EventStreamReader reader(source);
  uint64_t frames = 0;
  if (!reader.read_preamble()) {
    return 0;
  }
  for (;;) {
    frames += reader.skip_idle_markers() * format::kIdleRun;
    const std::optional<format::StreamItem> item = reader.next();
    if (!item) {
      return frames;
    }
    if (item->kind == format::StreamItem::kFrameMarker) {
      frames += static_cast<uint64_t>(item->unchanged) + 1;
    } else if (item->kind == format::StreamItem::kIdleMarker) {
      frames += format::kIdleRun;
    }
  }
}

/// `text` without the name the file layer puts at its head.
std::string without_name(const std::string& text, const std::string& name) {
  const std::string head = name + ": ";
  return text.starts_with(head) ? text.substr(head.size()) : text;
}

/// How the log is read: as `convrt-dump --raw-log` reads it.
logs::ReadOptions read_options(const Job& job, const Settings& settings) {
  logs::ReadOptions options;
  options.loops = settings.loops;
  const std::string input = job.input;
  options.reopen = [input] { return std::make_unique<files::FileSource>(input); };
  // Limits on what a log may become are set here too, as for --raw-log.
  return options;
}

struct Converted {
  std::vector<std::string> warnings;
  LeftOut left_out;
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  uint64_t frames = 0;
};

Converted convert(const Job& job, const Settings& settings) {
  if (settings.loops > 0 && !files::rereadable(job.input)) {
    throw base::DataError("--loops reads the log again from its loop point, which a pipe cannot give");
  }
  files::FileSource file(job.input);
  if (same_file(job.input, job.output)) {
    throw base::DataError("the output " + job.output + " is this file itself");
  }
  if (settings.make_folders) {
    const std::filesystem::path folder = std::filesystem::path(job.output).parent_path();
    std::error_code fault;
    if (!folder.empty() && !std::filesystem::create_directories(folder, fault) && fault) {
      throw base::DataError(folder.string() + ": " + fault.message());
    }
  }
  const std::string locked = job.output == "-" ? "/dev/stdout" : job.output;
  std::optional<files::OutputLock> lock(std::in_place, locked);
  files::ResultFile result(job.output);
  files::FileSink sink(result.temporary_path());
  CountingSource counted_in(file);
  CountingSink counted_out(sink);
  convert::ConversionSink conversion(counted_out);
  Census census(conversion);
  Converted done;
  base::ByteSink& commands = settings.verbose ? static_cast<base::ByteSink&>(census) : conversion;
  done.warnings = logs::write_raw_log(counted_in, commands, read_options(job, settings));
  conversion.finish();
  sink.close();
  done.left_out = census.left_out();
  done.bytes_in = counted_in.count();
  done.bytes_out = counted_out.count();
  if (settings.verbose) {
    done.frames = frames_represented(result.temporary_path());
  }
  if (!lock->held()) {
    // A file made meanwhile, by the dialogue say, is not replaced under it.
    lock.emplace(locked);
  }
  result.commit();
  return done;
}

bool exists(const std::string& name) {
  struct stat info {};
  return name != "-" && ::stat(name.c_str(), &info) == 0;
}

}  // namespace

std::string message_line(const std::string& file, const std::string& text) {
  return std::string(kProgram) + ": " + files::safe_text(files::FileSource::name_of(file) + ": " + text) +
         "\n";
}

FileReport convert_file(const Job& job, const Settings& settings) {
  FileReport report;
  const auto say = [&](const std::string& text) { report.messages += message_line(job.input, text); };
  if (!job.fault.empty()) {
    say(job.fault);
    return report;
  }
  struct stat info {};
  if (job.input != "-" && ::stat(job.input.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    say("is a folder (-r converts the logs in it)");
    return report;
  }
  if (settings.keep_existing && exists(job.output)) {
    report.outcome = Outcome::kPassedOver;
    if (settings.verbose) {
      say("passed over: " + job.output + " exists");
    }
    return report;
  }
  try {
    const Converted done = convert(job, settings);
    if (!settings.quiet) {
      for (const std::string& warning : done.warnings) {
        say("warning: " + warning);
      }
    }
    if (settings.verbose) {
      std::string line = std::to_string(done.frames) + " frames (" + base::duration(done.frames) + "), " +
                         std::to_string(done.bytes_in) + " bytes in, " + std::to_string(done.bytes_out) +
                         " bytes out; left out: " + describe(done.left_out);
      for (const std::string& warning : done.warnings) {
        // The warnings that count what was left out, without their ending.
        if (!warning.empty() && std::isdigit(static_cast<unsigned char>(warning.front())) != 0 &&
            warning.ends_with(" left out")) {
          line += ", " + warning.substr(0, warning.size() - std::string_view(" left out").size());
        }
      }
      say(line);
    }
    report.outcome = Outcome::kConverted;
  } catch (const base::DataError& error) {
    say(error.what());
  } catch (const std::exception& error) {
    say(without_name(error.what(), files::FileSource::name_of(job.input)));
  }
  return report;
}

}  // namespace convrt::batch
