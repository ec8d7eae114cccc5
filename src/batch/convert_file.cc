#include "batch/convert_file.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "base/error.h"
#include "base/text_format.h"
#include "batch/census.h"
#include "convert/conversion.h"
#include "files/file_source.h"
#include "files/folders.h"
#include "files/output_lock.h"
#include "files/result_batch.h"
#include "files/result_file.h"
#include "files/safe_text.h"
#include "format/dac_frames.h"
#include "logs/output_limit.h"
#include "logs/raw_log.h"
#include "logs/vgm/vgm_warnings.h"

namespace convrt::batch {

namespace {

/// The input, its bytes counted; its failures are told without its name,
/// which every message names already.
class CountedInput : public base::ByteSource {
 public:
  explicit CountedInput(const std::string& name) : file_(open(name)) {}
  size_t read(uint8_t* data, size_t capacity) override {
    try {
      // The first few bytes, which tell the log's kind, are read with a
      // whole block behind them: a small log takes one read and the end.
      if (capacity < base::kBlockSize && !read_ahead_) {
        read_ahead_ = true;
        ahead_.resize(base::kBlockSize);
        ahead_.resize(file_->read(ahead_.data(), ahead_.size()));
        if (ahead_.empty()) {
          return 0;  // the end, told once: a terminal is not asked twice
        }
      }
      read_ahead_ = true;
      size_t n = 0;
      if (taken_ < ahead_.size()) {
        n = std::min(capacity, ahead_.size() - taken_);
        std::copy_n(ahead_.data() + taken_, n, data);
        taken_ += n;
      } else {
        n = file_->read(data, capacity);
      }
      count_ += n;
      return n;
    } catch (const files::FileError& error) {
      throw base::DataError(error.reason);
    }
  }
  [[nodiscard]] uint64_t count() const { return count_; }
  [[nodiscard]] std::optional<base::FileIdentity> identity() const { return file_->identity(); }
  /// The file again from its start, for a loop, through the descriptor held.
  [[nodiscard]] std::unique_ptr<base::ByteSource> from_start() const {
    return std::make_unique<Unnamed>(file_->from_start());
  }

 private:
  /// A source whose failures are told by their reason alone.
  class Unnamed : public base::ByteSource {
   public:
    explicit Unnamed(std::unique_ptr<base::ByteSource> source) : source_(std::move(source)) {}
    size_t read(uint8_t* data, size_t capacity) override {
      try {
        return source_->read(data, capacity);
      } catch (const files::FileError& error) {
        throw base::DataError(error.reason);
      }
    }

   private:
    std::unique_ptr<base::ByteSource> source_;
  };

  static std::unique_ptr<files::FileSource> open(const std::string& name) {
    try {
      return std::make_unique<files::FileSource>(name);
    } catch (const files::FileError& error) {
      throw base::DataError(error.reason);
    }
  }

  std::unique_ptr<files::FileSource> file_;
  uint64_t count_ = 0;
  std::vector<uint8_t> ahead_;  ///< The first block, read whole.
  size_t taken_ = 0;
  bool read_ahead_ = false;  ///< Past the first read, whether or not it read ahead.
};

/// The output on its way to the result, counted.
class CountedOutput : public base::ByteSink {
 public:
  explicit CountedOutput(base::ByteSink& sink) : sink_(sink) {}
  void write(const uint8_t* data, size_t size) override {
    sink_.write(data, size);
    count_ += size;
  }
  [[nodiscard]] uint64_t count() const { return count_; }

 private:
  base::ByteSink& sink_;
  uint64_t count_ = 0;
};

/// How the log is read: as `convrt-dump --raw-log` reads it.
logs::ReadOptions read_options(const Settings& settings, const CountedInput& input,
                               logs::MemoryBudget* budget, convert::ConversionSink& conversion) {
  logs::ReadOptions options;
  // The conversion counts a GYM log's frames as it decodes them, and so
  // bounds them itself.
  options.bound_frames = [&conversion](uint64_t most) { return conversion.bound_frames(most); };
  options.loops = settings.loops;
  options.reopen = [&input] { return input.from_start(); };
  options.max_output = settings.max_output.value_or(logs::ReadOptions::kDefaultMaxOutput);
  options.output_in_proportion = !settings.max_output;
  options.max_frames = settings.max_frames.value_or(logs::ReadOptions::kDefaultMaxFrames);
  options.budget = budget;
  return options;
}

struct Converted {
  std::unique_ptr<ReadyOutput> ready;  ///< The output, when it waits to be put in place.
  std::optional<logs::vgm::VgmReport> vgm;
  std::string sampled_channel6;  ///< The warning for a chosen channel 6 that played samples, if any.
  LeftOut left_out;
  uint64_t bytes_in = 0;
  uint64_t bytes_out = 0;
  uint64_t frames = 0;
};

Converted convert(const Job& job, const Settings& settings, WorkerMemory& memory,
                  logs::MemoryBudget* budget) {
  if (settings.loops > 0 && !job.regular && files::is_pipe(job.input)) {
    throw base::DataError("--loops reads the log again from its loop point, which a pipe cannot give");
  }
  CountedInput input(job.input);
  const std::string folder = settings.make_folders ? files::parent_folder(job.output) : "";
  // The folder made for this worker's last output is not looked at again,
  // unless the output cannot be made in it.
  const bool made = !folder.empty() && folder == memory.folder_made;
  if (!folder.empty() && !made) {
    files::make_folders(folder);
    memory.folder_made = folder;
  }
  const std::string locked = job.output == "-" ? "/dev/stdout" : job.output;
  auto ready = std::make_unique<ReadyOutput>();
  try {
    ready->result = std::make_unique<files::ResultFile>(job.output, input.identity(),
                                                        files::SystemCalls::real(), job.regular);
  } catch (const files::FileError& error) {
    if (!made || error.error_number != ENOENT) {
      throw;
    }
    files::make_folders(folder);
    ready->result = std::make_unique<files::ResultFile>(job.output, input.identity(),
                                                        files::SystemCalls::real(), job.regular);
  }
  files::ResultFile& result = *ready->result;
  // A new output has nothing to lock, and one made meanwhile is found when
  // the result is placed.
  if (!result.is_new()) {
    ready->lock.emplace(locked);
  }
  CountedOutput output(result);
  convert::ConversionSink conversion(output, settings.channels);
  const int place6 = settings.channels.place_of(format::kChannels);
  Converted done;
  if (settings.verbose || place6 != 0) {
    // Both see the log's own commands, before any is moved.
    Census census(settings.channels.left_out());
    format::DacFrames dac;
    format::VisitorPair both(census, dac);
    format::GymCommandTee commands(conversion, conversion, both);
    done.vgm =
        logs::read_commands(input, commands, commands, read_options(settings, input, budget, conversion));
    commands.finish();
    done.left_out = census.left_out();
    if (place6 != 0 && dac.frames() > 0) {
      done.sampled_channel6 = format::sampled_channel6_warning(dac, place6);
    }
  } else {
    done.vgm =
        logs::read_commands(input, conversion, conversion, read_options(settings, input, budget, conversion));
  }
  conversion.finish();
  done.bytes_in = input.count();
  done.bytes_out = output.count();
  done.frames = conversion.frames();
  if (ready->lock && !ready->lock->held()) {
    // A file made meanwhile, by the dialogue say, is not replaced under it.
    ready->lock.emplace(locked);
  }
  if (result.commit_later()) {
    done.ready = std::move(ready);
  }
  return done;
}

}  // namespace

std::string message_line(const std::string& file, const std::string& text) {
  return std::string(kProgram) + ": " + files::safe_text(files::FileSource::name_of(file) + ": " + text) +
         "\n";
}

FileReport convert_file(const Job& job, const Settings& settings, WorkerMemory& memory,
                        logs::MemoryBudget* budget) {
  FileReport report;
  const auto say = [&](const std::string& text) { report.messages += message_line(job.input, text); };
  if (!job.fault.empty()) {
    if (job.fault_names_it) {
      report.messages += std::string(kProgram) + ": " + files::safe_text(job.fault) + "\n";
    } else {
      say(job.fault);
    }
    return report;
  }
  if (!job.regular && job.input != "-" && files::is_folder(job.input)) {
    say("is a folder (-r converts the logs in it)");
    return report;
  }
  if (settings.keep_existing && job.output != "-" && files::exists(job.output)) {
    report.outcome = Outcome::kPassedOver;
    if (settings.verbose) {
      say("passed over: " + job.output + " exists");
    }
    return report;
  }
  try {
    Converted done = convert(job, settings, memory, budget);
    report.ready = std::move(done.ready);
    report.bytes_out = done.bytes_out;
    if (!settings.quiet) {
      for (const std::string& warning : logs::vgm::warning_texts(done.vgm)) {
        say("warning: " + warning);
      }
      if (!done.sampled_channel6.empty()) {
        say("warning: " + done.sampled_channel6);
      }
    }
    if (settings.verbose) {
      std::string line = base::counted(done.frames, "frame", "frames") + " (" + base::duration(done.frames) +
                         "), " + base::counted(done.bytes_in, "byte", "bytes") + " in, " +
                         base::counted(done.bytes_out, "byte", "bytes") +
                         " out; left out: " + describe(done.left_out);
      if (done.vgm) {
        for (const std::string& left_out : logs::vgm::left_out_texts(done.vgm->omitted)) {
          line += ", " + left_out;
        }
      }
      say(line);
    }
    report.outcome = Outcome::kConverted;
  } catch (const logs::OutputLimitError& error) {
    say(std::string(error.what()) + " (--max-output BYTES sets it, 0 for none)");
  } catch (const logs::FrameLimitError& error) {
    say(std::string(error.what()) + " (--max-frames N sets it, 0 for none)");
  } catch (const base::DataError& error) {
    say(error.what());
  } catch (const std::exception& error) {
    say(error.what());
  }
  return report;
}

void place_outputs(const std::vector<Job>& jobs, std::vector<std::pair<size_t, FileReport>>& reports) {
  files::ResultBatch batch;
  std::vector<std::pair<size_t, FileReport>*> placed;
  for (auto& entry : reports) {
    if (entry.second.ready) {
      batch.add(*entry.second.ready->result);
      placed.push_back(&entry);
    }
  }
  const std::vector<std::optional<files::FileError>> failures = batch.place_all();
  for (size_t i = 0; i < placed.size(); ++i) {
    auto& [index, report] = *placed[i];
    if (failures[i]) {
      // As any failure to put an output in place: its message alone.
      report.messages = message_line(jobs[index].input, failures[i]->what());
      report.outcome = Outcome::kFailed;
    }
    report.ready.reset();
  }
}

}  // namespace convrt::batch
