/*
 * Turns a stream's events into notes for a callback. Markers advance the frame count, and a
 * period, level or key event first closes the channel's stretch so far, then changes its voice.
 * Ending the stream closes what still sounds.
 */
#include "dump/stream_notes.h"

namespace convrt::dump {

void NoteTracker::close(int channel, uint64_t at) {
  Voice& v = voices_[channel];
  // A stretch of no length is not told and keeps its strike: a key-on and a level change at frame
  // 5, then a level change at 9, give a struck note from 5 to 9 and an unstruck one after it.
  if (v.on && v.period != 0 && at > v.since) {
    notes_(Note{channel, v.since, at, v.period, v.level, v.struck});
    v.struck = false;
  }
  v.since = at;
}

void NoteTracker::item(const format::StreamItem& item) {
  switch (item.kind) {
    case format::StreamItem::kIdleMarker:
      idle(1);
      return;
    case format::StreamItem::kFrameMarker:
      frames_ += item.frames();
      // Counted from 0: the events after this marker act on the last frame it covers.
      at_ = frames_ - 1;
      return;
    case format::StreamItem::kEvent:
      break;
  }
  const int c = item.code.channel;
  Voice& v = voices_[c];
  switch (item.code.kind) {
    case format::EventKind::kPeriod:
      close(c, at_);
      v.period = item.value;
      break;
    case format::EventKind::kLevel:
      close(c, at_);
      v.level = item.value;
      break;
    case format::EventKind::kKey:
      close(c, at_);
      v.on = item.value != 0;
      v.struck = v.on;
      break;
    default:
      break;
  }
}

void NoteTracker::idle(uint64_t markers) { frames_ += format::kIdleRun * markers; }

void NoteTracker::end() {
  for (int c = 1; c <= format::kConvertedChannels; ++c) {
    close(c, frames_);
  }
}

void read_notes(base::ByteSource& stream, NoteTracker& notes) {
  format::EventStreamReader reader(stream);
  if (!reader.read_preamble()) {
    throw MalformedStream(reader.error());
  }
  while (true) {
    notes.idle(reader.skip_idle_markers());
    const auto item = reader.next();
    if (!item) {
      break;
    }
    notes.item(*item);
  }
  notes.end();
  if (!reader.error().empty()) {
    throw MalformedStream(reader.error());
  }
}

}  // namespace convrt::dump
