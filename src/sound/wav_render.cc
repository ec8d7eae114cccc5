/*
 * Buffers a log in blocks and renders a window of it to WAV through libgme. The log is written
 * whole first, then drained by the emulator's load callback, which frees each block as it is used
 * up. Size checks, loading and starting the track come before the header goes out; the samples
 * follow in order, so the sink need not seek. Without libgme, rendering only throws, and
 * `can_render` tells callers beforehand.
 */
#include "sound/wav_render.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/little_endian.h"

#ifdef CONVRT_HAVE_LIBGME
#include <gme/gme.h>
#endif

namespace convrt::sound {

// Fills the last block before opening another, so 1.5 MiB into an empty log makes one full block
// and one half full. Writing must be over before `take` begins: a drained block is passed for
// good, and bytes added to it later would not be read.
void LogBytes::write(const uint8_t* data, size_t size) {
  size_ += size;
  while (size > 0) {
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      // Reserving the full block up front keeps the insertions below from reallocating.
      blocks_.emplace_back().reserve(kBlockSize);
    }
    std::vector<uint8_t>& block = blocks_.back();
    const size_t n = std::min(size, kBlockSize - block.size());
    block.insert(block.end(), data, data + n);
    data += n;
    size -= n;
  }
}

// A request may span blocks: with 10 bytes left in one, a request for 64 takes those and 54 from
// the next. When it returns false, the bytes that were left have already been copied and consumed.
bool LogBytes::take(uint8_t* out, size_t n) {
  while (n > 0) {
    if (block_ >= blocks_.size()) {
      return false;
    }
    std::vector<uint8_t>& block = blocks_[block_];
    const size_t part = std::min(n, block.size() - at_);
    std::copy_n(block.data() + at_, part, out);
    out += part;
    n -= part;
    at_ += part;
    if (at_ == block.size()) {
      // Swapping with a temporary frees the storage, where `clear` would keep the capacity. The
      // emptied vector stays, so block indexes hold.
      std::vector<uint8_t>().swap(block);
      ++block_;
      at_ = 0;
    }
  }
  return true;
}

#ifdef CONVRT_HAVE_LIBGME

namespace {

/// The RIFF header of `samples` stereo samples of 16-bit PCM.
std::array<uint8_t, kWavHeaderSize> wav_header(uint64_t samples) {
  const auto data = static_cast<uint32_t>(samples * kFrameBytes);
  std::array<uint8_t, kWavHeaderSize> h{'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                        'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   2,   0};
  // The RIFF size leaves out its own first 8 bytes: one second is 176400 bytes of data, so 176436
  // here.
  base::put_le32(h.data() + 4, static_cast<uint32_t>(kWavHeaderSize - 8) + data);
  base::put_le32(h.data() + 24, kSampleRate);
  base::put_le32(h.data() + 28, kSampleRate * kFrameBytes);
  base::put_le16(h.data() + 32, kFrameBytes);
  base::put_le16(h.data() + 34, 16);
  std::copy_n("data", 4, h.data() + 36);
  base::put_le32(h.data() + 40, data);
  return h;
}

}  // namespace

bool can_render() { return true; }

void render_wav(LogBytes log, LogFormat format, uint64_t from, uint64_t to, base::ByteSink& out,
                const Progress& progress) {
  to = std::max(to, from);
  if (!fits_wav(to - from)) {
    throw base::Error("the WAV would be longer than the 4 GiB a WAV can hold (about 6 h 45 min)");
  }
  const std::unique_ptr<Music_Emu, void (*)(Music_Emu*)> emu(
      gme_new_emu(format == LogFormat::kGym ? gme_gym_type : gme_vgm_type, kSampleRate), gme_delete);
  if (!emu) {
    throw base::Error("the sound emulator cannot start: out of memory");
  }
  const auto refused = [](gme_err_t error) {
    if (error != nullptr) {
      throw base::Error(std::string("the sound emulator refuses the log: ") + error);
    }
  };
  // The reader's count is an int, so a longer log could not be asked for in one call.
  if (log.size() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
    throw base::Error("the log is too long for the sound emulator (2 GiB at most)");
  }
  const auto reader = [](void* data, void* out, int count) -> gme_err_t {
    return static_cast<LogBytes*>(data)->take(static_cast<uint8_t*>(out), static_cast<size_t>(count))
               ? nullptr
               : "the log ends early";
  };
  refused(gme_load_custom(emu.get(), reader, static_cast<long>(log.size()), &log));
  // The whole song, silences and all, however long its header says it is.
  gme_set_autoload_playback_limit(emu.get(), 0);
  gme_ignore_silence(emu.get(), 1);
  refused(gme_start_track(emu.get(), 0));
  const std::array<uint8_t, kWavHeaderSize> header = wav_header(to - from);
  out.write(header.data(), header.size());
  constexpr uint64_t kBlock = 4096;  // stereo samples a call
  std::array<short, 2 * kBlock> pcm{};
  std::array<uint8_t, 2 * 2 * kBlock> bytes{};
  const uint64_t total = to - from;
  // Playback starts at 0 even for a later window, because the chip's state at `from` depends on
  // the commands before it.
  for (uint64_t at = 0; at < to;) {
    const uint64_t n = std::min(kBlock, to - at);
    refused(gme_play(emu.get(), static_cast<int>(2 * n), pcm.data()));
    // Only the window's part of the block is kept.
    const uint64_t skip = at < from ? std::min(n, from - at) : 0;
    // For 5000 to 10000, the first block is skipped whole, the second skips 904 samples and keeps
    // 3192, and the third keeps its 1808: 5000 in all.
    for (uint64_t i = 2 * skip; i < 2 * n; ++i) {
      base::put_le16(bytes.data() + 2 * (i - 2 * skip), static_cast<uint16_t>(pcm[i]));
    }
    out.write(bytes.data(), 4 * (n - skip));
    at += n;
    // An empty `std::function` throws when called, so progress is optional.
    if (progress) {
      progress(at > from ? at - from : 0, total);
    }
  }
}

#else

bool can_render() { return false; }

void render_wav(LogBytes, LogFormat, uint64_t, uint64_t, base::ByteSink&, const Progress&) {
  throw base::Error("--wav needs libgme, which this build of convrt-dump lacks");
}

#endif

}  // namespace convrt::sound
