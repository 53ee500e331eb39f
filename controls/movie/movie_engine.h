// The player engine behind a movie control's peer: decoding, timing and
// drawing of frames live behind this interface, so the control's contract
// (which settings reach the engine, and when) can be checked against a
// recording engine, and the library's own engine plays through MCI.
#pragma once

#include <cstdint>

#include "core/base/memory.h"
#include "core/objects/object.h"
#include "graphics/context/drawing_context.h"
#include "graphics/context/drawing_types.h"

class ControlPeer;

// What an engine tells its control: playing started, playing stopped, the
// movie's natural size changed. The peer owns the sink.
class MovieEngineSink {
 public:
  RT_HEAP_ALLOCATED
  virtual ~MovieEngineSink() = default;
  virtual void Started() noexcept = 0;
  virtual void Stopped() noexcept = 0;
  virtual void SizeChanged() noexcept = 0;
};

// Play modes the engine knows; other values are only stored by the control.
enum MoviePlayMode : int32_t { kMoviePlayOnce = 0, kMoviePlayLooping = 1, kMoviePlayPalindrome = 2 };

// The engine's operations, in the order the control relies on. Deleting
// the engine releases everything it opened.
class MovieEngine {
 public:
  RT_HEAP_ALLOCATED
  virtual ~MovieEngine() = default;
  // A movie is open.
  virtual bool HasMovie() noexcept = 0;
  // Length and position, in seconds.
  virtual double Duration() noexcept = 0;
  virtual double Position() noexcept = 0;
  // Volume, 0 to 256.
  virtual int32_t Volume() noexcept = 0;
  // Draws the current frame with its top-left at (left, top) of the
  // context; false when nothing was drawn (the control then shows its
  // fallback).
  virtual bool Draw(DrawingContext* context, int32_t left, int32_t top) noexcept = 0;
  // A press at (x, y) in window coordinates: true when the engine took it.
  virtual bool MouseDown(int32_t x, int32_t y, uint32_t modifiers) noexcept = 0;
  // The movie object (borrowed; null closes the movie) and whether the
  // control resizes itself to the movie's natural size.
  virtual void MovieSet(RuntimeObject* movie, bool autoResize) noexcept = 0;
  // Commands: start and stop playing; the engine's success word.
  virtual int32_t Play() noexcept = 0;
  virtual int32_t Stop() noexcept = 0;
  virtual void PlayModeSet(int32_t mode) noexcept = 0;
  virtual void PositionSet(double seconds) noexcept = 0;
  virtual void VolumeSet(int32_t volume) noexcept = 0;
  // The controller bar, and the sound turned off.
  virtual void ControllerShownSet(bool shown) noexcept = 0;
  virtual void MutedSet(bool muted) noexcept = 0;
  // The movie's natural size, 0 without a movie.
  virtual int32_t NaturalWidth() noexcept = 0;
  virtual int32_t NaturalHeight() noexcept = 0;
  // The peer was shown or hidden.
  virtual void Show() noexcept = 0;
  virtual void Hide() noexcept = 0;
};

// Makes the engine of a peer: (sink, peer, page, bounds). The sink and the
// peer outlive the engine. Null when no engine can be made.
using MovieEngineFactory = MovieEngine* (*)(MovieEngineSink* sink, ControlPeer* peer,
                                            int32_t page, ShortRect bounds);
// Replaces the factory (null restores the library's MCI engine); returns
// the previous one.
MovieEngineFactory MovieEngineFactorySet(MovieEngineFactory factory) noexcept;
MovieEngineFactory MovieEngineFactoryGet() noexcept;

// The library's engine over MCI's AVI device.
MovieEngine* MciMovieEngineCreate(MovieEngineSink* sink, ControlPeer* peer, int32_t page,
                                  ShortRect bounds) noexcept;
