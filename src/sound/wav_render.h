#ifndef CONVRT_SOUND_WAV_RENDER_H_
#define CONVRT_SOUND_WAV_RENDER_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "base/byte_source.h"

namespace convrt::sound {

inline constexpr uint64_t kSampleRate = 44100;
inline constexpr uint64_t kWavHeaderSize = 44;
/// The bytes of one stereo sample of 16-bit PCM.
inline constexpr uint64_t kFrameBytes = 4;

/// The kinds of log the emulator plays from memory.
enum class LogFormat : uint8_t { kGym, kVgm };

/// A log held whole for the emulator, which takes its input at once: in
/// blocks, so that it grows without copying and each block can be let go
/// as soon as the emulator has its copy.
class LogBytes : public base::ByteSink {
 public:
  void write(const uint8_t* data, size_t size) override;
  [[nodiscard]] uint64_t size() const { return size_; }
  /// Hands over the next `n` bytes to `out`, letting go of every block
  /// passed; false past the end.
  bool take(uint8_t* out, size_t n);

 private:
  static constexpr size_t kBlockSize = 1 << 20;
  std::vector<std::vector<uint8_t>> blocks_;
  uint64_t size_ = 0;
  size_t block_ = 0;  ///< The block `take` reads from next, and where in it.
  size_t at_ = 0;
};

/// Whether this build renders sound: it does when it was built with libgme.
bool can_render();

/// Whether a WAV of `samples` stereo samples fits the 4 GiB its sizes can tell.
constexpr bool fits_wav(uint64_t samples) { return kWavHeaderSize - 8 + samples * kFrameBytes <= UINT32_MAX; }

/// Called now and then with the samples rendered and the samples to render.
using Progress = std::function<void(uint64_t done, uint64_t total)>;

/// Writes a WAV (44,100 Hz, 16-bit stereo PCM) of the samples `from` to
/// `to` of `log`, played from its start by the emulator: GYM commands, or a
/// VGM log. The emulator keeps a copy of its own, so `log` is let go once
/// it has it. Past the log's end the sound dies away as the chip lets it.
/// Throws `base::Error` when the emulator refuses the log or the WAV would
/// not fit; nothing is written then.
void render_wav(LogBytes log, LogFormat format, uint64_t from, uint64_t to, base::ByteSink& out,
                const Progress& progress);

}  // namespace convrt::sound

#endif  // CONVRT_SOUND_WAV_RENDER_H_
