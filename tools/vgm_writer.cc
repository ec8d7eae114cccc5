/*
 * Collects VGM commands as bytes and builds the file around them only when bytes() is called,
 * since the header's offsets depend on the final sizes. Time is counted in samples_, which only
 * wait() advances; waits appended through commands() must be accounted for with set_field(). The
 * example tune is made by walking the GYM log from example_tune() and adding a drum stream. The
 * functions at the end make small test files and pack them with zlib.
 */
#include "vgm_writer.h"

#include <zlib.h>

#include <algorithm>

#include "log_writer.h"

namespace convrt::tools {

namespace {

// Little-endian whatever the host's byte order: 0x100 becomes 00 01 00 00.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
}

// Overwrites in place, so the four bytes from `at` must already exist.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void put_utf16(std::vector<uint8_t>& out, uint32_t unit) {
  out.push_back(static_cast<uint8_t>(unit));
  out.push_back(static_cast<uint8_t>(unit >> 8));
}

/// UTF-8 (assumed valid) to UTF-16LE.
void put_text(std::vector<uint8_t>& out, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<uint8_t>(text[i]);
    // The lead byte tells how many continuation bytes follow, and the mask keeps its payload bits.
    // For C3 A9, one byte follows: 0xC3 & 0x1F is 3, and 3 << 6 | 0x29 gives 0xE9.
    const int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      code = code << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
    }
    i += 1 + extra;
    // Codes beyond 16 bits need a surrogate pair: 0x1F600 becomes D83D DE00.
    if (code >= 0x10000) {
      put_utf16(out, 0xD800 + ((code - 0x10000) >> 10));
      put_utf16(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      put_utf16(out, code);
    }
  }
  // The terminator is written for an empty text too, which keeps the later texts in their places.
  put_utf16(out, 0);
}

}  // namespace

void VgmWriter::write(int port, int reg, int value) {
  commands_.insert(commands_.end(), {static_cast<uint8_t>(port == 0 ? 0x52 : 0x53), static_cast<uint8_t>(reg),
                                     static_cast<uint8_t>(value)});
}

void VgmWriter::psg(int value) { commands_.insert(commands_.end(), {0x50, static_cast<uint8_t>(value)}); }

void VgmWriter::wait(uint64_t samples) {
  // Counted before the loop below uses `samples` up.
  samples_ += samples;
  // A wait of 70000 becomes one of 65535 and one of 4465; a wait of 0 writes nothing.
  while (samples > 0) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(samples, 0xFFFF));
    commands_.insert(commands_.end(), {0x61, static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)});
    samples -= n;
  }
}

void VgmWriter::data_block(int type, const std::vector<uint8_t>& data) {
  // This 0x66 is a fixed part of the block's header, not the end command, so the end cannot be
  // found by searching for that byte.
  commands_.insert(commands_.end(), {0x67, 0x66, static_cast<uint8_t>(type)});
  put32(commands_, static_cast<uint32_t>(data.size()));
  commands_.insert(commands_.end(), data.begin(), data.end());
}

void VgmWriter::stream_setup(int id, int chip, int port, int reg) {
  commands_.insert(commands_.end(), {0x90, static_cast<uint8_t>(id), static_cast<uint8_t>(chip),
                                     static_cast<uint8_t>(port), static_cast<uint8_t>(reg)});
}

void VgmWriter::stream_data(int id, int bank, int step, int base) {
  commands_.insert(commands_.end(), {0x91, static_cast<uint8_t>(id), static_cast<uint8_t>(bank),
                                     static_cast<uint8_t>(step), static_cast<uint8_t>(base)});
}

void VgmWriter::stream_rate(int id, uint32_t hz) {
  commands_.insert(commands_.end(), {0x92, static_cast<uint8_t>(id)});
  put32(commands_, hz);
}

void VgmWriter::stream_start(int id, uint32_t start, int mode, uint32_t length) {
  commands_.insert(commands_.end(), {0x93, static_cast<uint8_t>(id)});
  put32(commands_, start);
  commands_.push_back(static_cast<uint8_t>(mode));
  put32(commands_, length);
}

void VgmWriter::stream_block(int id, int block, int flags) {
  commands_.insert(commands_.end(), {0x95, static_cast<uint8_t>(id), static_cast<uint8_t>(block),
                                     static_cast<uint8_t>(block >> 8), static_cast<uint8_t>(flags)});
}

void VgmWriter::stream_stop(int id) { commands_.insert(commands_.end(), {0x94, static_cast<uint8_t>(id)}); }

// Keeps the position relative to the commands, as the header size is added in bytes(). A second
// call moves the loop point.
void VgmWriter::mark_loop() {
  looped_ = true;
  loop_at_ = commands_.size();
  loop_samples_from_ = samples_;
}

void VgmWriter::tags(const std::array<std::string, 11>& texts) {
  std::vector<uint8_t> strings;
  for (const std::string& text : texts) {
    put_text(strings, text);
  }
  // Assigning replaces the tag of an earlier call. The length that follows counts the strings
  // alone, without these twelve leading bytes.
  tag_ = {'G', 'd', '3', ' '};
  put32(tag_, 0x100);
  put32(tag_, static_cast<uint32_t>(strings.size()));
  tag_.insert(tag_.end(), strings.begin(), strings.end());
}

std::vector<uint8_t> VgmWriter::bytes() const {
  const size_t header = version_ >= 0x150 ? 0x100 : 0x40;
  std::vector<uint8_t> out(header, 0);
  out[0] = 'V';
  out[1] = 'g';
  out[2] = 'm';
  out[3] = ' ';
  out.insert(out.end(), commands_.begin(), commands_.end());
  // Taken before the tag is appended, while the size is still the tag's position.
  const size_t tag_at = out.size();
  out.insert(out.end(), tag_.begin(), tag_.end());
  // Offsets in this header count from their own field, hence the subtraction of the field's
  // position here and below.
  set32(out, 0x04, static_cast<uint32_t>(out.size() - 0x04));
  set32(out, 0x08, version_);
  set32(out, 0x0C, 3579545);
  set32(out, version_ >= 0x110 ? 0x2C : 0x10, 7670453);
  if (!tag_.empty()) {
    set32(out, 0x14, static_cast<uint32_t>(tag_at - 0x14));
  }
  set32(out, 0x18, static_cast<uint32_t>(samples_));
  if (looped_) {
    // In looping_vgm() the loop point follows a 3-byte key-on, so this is 0x100 + 3 - 0x1C = 0xE7,
    // and the loop lasts 735 samples.
    set32(out, 0x1C, static_cast<uint32_t>(header + loop_at_ - 0x1C));
    set32(out, 0x20, static_cast<uint32_t>(samples_ - loop_samples_from_));
  }
  set32(out, 0x24, 60);
  if (version_ >= 0x150) {
    set32(out, 0x34, static_cast<uint32_t>(header - 0x34));
  }
  // Comes last so that a field set by the caller wins over the computed one. Each must lie wholly
  // inside the file.
  for (const auto& [at, value] : fields_) {
    set32(out, at, value);
  }
  return out;
}

std::vector<uint8_t> example_tune_vgm() {
  constexpr int kDrumEvery = 30;  // frames
  constexpr int kDrumRate = 8000;
  VgmWriter vgm(0x160);
  // A kick in integers, so that every build makes the same bytes: a
  // triangle wave whose period grows and whose level falls, unsigned 8-bit
  // around 0x80.
  std::vector<uint8_t> drum(1200);
  int phase = 0;
  for (size_t i = 0; i < drum.size(); ++i) {
    // The period grows from 40 to 99 samples while the level falls from 110 to 0. The first sample
    // has phase 1 and triangle -36, so it is 128 - 99 = 29.
    const int period = 40 + static_cast<int>(i) / 20;
    const int level = 110 * static_cast<int>(drum.size() - i) / static_cast<int>(drum.size());
    phase = (phase + 1) % period;
    const int triangle = phase < period / 2 ? 4 * phase - period : 3 * period - 4 * phase;  // -period..period
    drum[i] = static_cast<uint8_t>(128 + level * triangle / period);
  }
  // The data block and the stream's set-up, data bank and rate must all precede the first start.
  vgm.data_block(0x00, drum);
  vgm.write(0, 0x2B, 0x80);  // the DAC on, in channel 6's place
  vgm.stream_setup(0, 0x02, 0, 0x2A);
  vgm.stream_data(0, 0x00, 1, 0);
  vgm.stream_rate(0, kDrumRate);
  const std::vector<uint8_t> gym = example_tune();
  int frame = 0;
  for (size_t i = 0; i < gym.size();) {
    // The drum command goes before the frame's wait, so the hit sounds at the start of the frame.
    // At 8000 Hz the 1200 samples last 9 frames, well short of the next hit 30 frames on.
    if (gym[i] == format::kFrameEnd) {
      // The first hit by offset and a count of writes, the
      // others by block number.
      if (frame == 0) {
        vgm.stream_start(0, 0, 1, static_cast<uint32_t>(drum.size()));
      } else if (frame % kDrumEvery == 0) {
        vgm.stream_block(0, 0, 0);
      }
      // A one-byte wait of 735 samples. Pushed raw, it leaves samples_ at 0, so the total is set
      // by hand after the loop.
      vgm.commands().push_back(0x62);
      ++frame;
      ++i;
    } else if (gym[i] == format::kWritePsg) {
      vgm.psg(gym[i + 1]);
      i += 2;
    } else {
      // Whatever is neither a frame end nor a PSG write is taken as a three-byte register write,
      // which holds for the commands LogWriter makes.
      vgm.write(gym[i] == format::kWritePort0 ? 0 : 1, gym[i + 1], gym[i + 2]);
      i += 3;
    }
  }
  vgm.stream_stop(0);
  vgm.end();
  // The samples: 735 for each frame end.
  vgm.set_field(0x18, static_cast<uint32_t>(frame * 735));
  vgm.tags({"Example Tune", "", "convrt", "", "Sega Mega Drive", "", "convrt's developers", "", "2024",
            "tools/make_example", "Three channels and a sampled drum through a DAC stream."});
  return vgm.bytes();
}

namespace {

std::vector<uint8_t> key_on_frame_key_off(bool loop_point) {
  VgmWriter writer;
  writer.commands().reserve(16);  // spares GCC 12 a false overflow warning on the first insert
  writer.write(0, 0x28, 0xF0);
  // Marked after the key-on, so the loop covers the wait and the key-off but does not key the note
  // on again.
  if (loop_point) {
    writer.mark_loop();
  }
  writer.wait(735);
  writer.write(0, 0x28, 0x00);
  writer.end();
  return writer.bytes();
}

}  // namespace

std::vector<uint8_t> short_vgm() { return key_on_frame_key_off(false); }

std::vector<uint8_t> looping_vgm() { return key_on_frame_key_off(true); }

std::vector<uint8_t> gzipped(const std::vector<uint8_t>& bytes, int layers) {
  // Each level of recursion packs the result of the one below: for 2 layers, the inner call packs
  // `bytes` and the outer call packs that.
  if (layers != 1) {
    return layers < 1 ? bytes : gzipped(gzipped(bytes, layers - 1));
  }
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
  deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets a single deflate call finish the stream; the resize below trims
  // the rest.
  std::vector<uint8_t> out(deflateBound(&z, bytes.size()) + 32);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> gymx_header(uint32_t packed_size) {
  // The zero fill also ends and pads the texts put in below. The first three start 32 bytes apart,
  // so a longer one would run into the next.
  std::vector<uint8_t> header(428, 0);
  const auto put = [&](size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), header.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(0, "GYMX");
  put(4, "Green Hill");
  put(36, "A Game");
  put(68, "A Publisher");
  put(164, "made in a test");
  for (int i = 0; i < 4; ++i) {
    header[424 + static_cast<size_t>(i)] = static_cast<uint8_t>(packed_size >> (8 * i));
  }
  return header;
}

std::vector<uint8_t> zlib_packed(const std::vector<uint8_t>& bytes) {
  // Passed in as the buffer's capacity, and set by compress to the packed length.
  uLongf size = compressBound(bytes.size());
  std::vector<uint8_t> out(size);
  compress(out.data(), &size, bytes.data(), bytes.size());
  out.resize(size);
  return out;
}

}  // namespace convrt::tools
