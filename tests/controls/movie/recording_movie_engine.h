// A player engine that records every call it gets, one word each, and
// answers as a test tells it: the double behind the movie control's tests.
#pragma once

#include <string>

#include "controls/movie/movie_engine.h"

// Takes the place of a real movie engine: each call adds an entry to one shared record and returns
// a fixed or preset answer. The create function counts the engine and keeps its sink, through
// which Play and Stop report back. The record outlives the engines, so a test can still read
// "release()," afterwards. Nothing here clears it, so entries pile up until a test resets them.
struct MovieEngineRecord {
  std::string calls;       // "name(args)," per call, in order
  bool drawn = false;      // what Draw answers
  int engines = 0;         // engines made
  MovieEngineSink* sink = nullptr;
};

// An inline function has one static local across the whole program, so each source that includes
// this header sees the same record.
inline MovieEngineRecord& RecordedMovieEngine() {
  static MovieEngineRecord record;
  return record;
}

class RecordingMovieEngine final : public MovieEngine {
 public:
  ~RecordingMovieEngine() override { Note("release"); }
  // The comma operator logs the call first and then yields the answer; the other one-line queries
  // work the same way.
  bool HasMovie() noexcept override { return Note("has"), true; }
  double Duration() noexcept override { return Note("duration"), 2.5; }
  double Position() noexcept override { return Note("position"), 0.5; }
  int32_t Volume() noexcept override { return Note("volume"), 128; }
  bool Draw(DrawingContext*, int32_t left, int32_t top) noexcept override {
    Note("draw", std::to_string(left) + " " + std::to_string(top));
    return RecordedMovieEngine().drawn;
  }
  bool MouseDown(int32_t, int32_t, uint32_t) noexcept override { return Note("down"), false; }
  void MovieSet(RuntimeObject* movie, bool autoResize) noexcept override {
    Note("movie", std::string(movie ? "m" : "null") + (autoResize ? " auto" : ""));
  }
  int32_t Play() noexcept override {
    Note("play");
    // The sink hears of the start before Play returns, so the control is called back while still
    // inside its own call. Stop does the same. The results 11 and 22 differ so that a test can
    // tell them apart.
    RecordedMovieEngine().sink->Started();
    return 11;
  }
  int32_t Stop() noexcept override {
    Note("stop");
    RecordedMovieEngine().sink->Stopped();
    return 22;
  }
  void PlayModeSet(int32_t mode) noexcept override { Note("mode", std::to_string(mode)); }
  void PositionSet(double seconds) noexcept override {
    // Seconds are logged as whole tenths, with the rest cut off: 2.5 becomes "seek(25),".
    Note("seek", std::to_string(int(seconds * 10)));
  }
  void VolumeSet(int32_t volume) noexcept override { Note("volumeset", std::to_string(volume)); }
  void ControllerShownSet(bool shown) noexcept override { Note("controller", shown ? "1" : "0"); }
  void MutedSet(bool muted) noexcept override { Note("muted", muted ? "1" : "0"); }
  int32_t NaturalWidth() noexcept override { return Note("width"), 64; }
  int32_t NaturalHeight() noexcept override { return Note("height"), 48; }
  void Show() noexcept override { Note("show"); }
  void Hide() noexcept override { Note("hide"); }

 private:
  static void Note(const char* name, const std::string& args = "") {
    RecordedMovieEngine().calls += std::string(name) + "(" + args + "),";
  }
};

inline MovieEngine* RecordingMovieEngineCreate(MovieEngineSink* sink, ControlPeer*, int32_t,
                                               ShortRect) noexcept {
  ++RecordedMovieEngine().engines;
  // There is one sink for all engines, so after a second engine is made, an older one would report
  // to the newer sink.
  RecordedMovieEngine().sink = sink;
  // With no memory this returns null, though the engine has already been counted and the sink
  // stored.
  return new (std::nothrow) RecordingMovieEngine();
}
