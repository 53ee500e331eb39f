// The movie control ("MoviePlayer"): shows and plays a movie inside a
// window. The control keeps the settings and the movie; its peer, which
// has no native window of its own (the window's paint draws it), owns the
// player engine (movie_engine.h) and hands the engine what the control
// holds when it makes it, so a control configured before it opens plays
// as configured.
#pragma once

#include "controls/movie/movie_engine.h"
#include "controls/pattern/control_event_sink.h"

struct MovieControlData {
  UserControlData base;
  int32_t playMode;         // MoviePlayMode, or any other value the user stored
  uint8_t autoPlay;         // plain store: read by the engine from the control
  uint8_t border;           // the redraw area grows by one pixel on every side
  uint8_t speakerShown;     // plain stores for the engine's controller bar
  uint8_t stepShown;
  uint8_t dragEnabled;
  uint8_t controllerShown;  // passed to the engine when it changes
  uint8_t muted;            // passed to the engine when it changes
  uint8_t autoResize;       // passed to the engine with the movie
  RuntimeObject* movie;     // one reference
};
static_assert(offsetof(MovieControlData, playMode) == sizeof(UserControlData));

RT_DECLARE_BUILTIN_CLASS(MoviePlayer);
RT_DECLARE_BUILTIN_CLASS(MoviePlayerAction);

// The control data of a movie control, or null.
MovieControlData* MovieControlOf(RuntimeObject* control) noexcept;

class MoviePeer final : public ControlPeer {
 public:
  // Copies the peer's bounds back into the control.
  MoviePeer(RuntimeObject* control, ControlPeer* parent, WindowView* view, int32_t page,
            ShortRect bounds) noexcept;
  // Deletes the engine (when Close did not) and the sink.
  ~MoviePeer() override;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  // Releases the engine first: nothing may reach it once the peer closes.
  void Close() noexcept override;
  void Redraw(bool erase) noexcept override;
  // 7 shown and 8 hidden reach the engine and repaint the control.
  void StateApply(int32_t code) noexcept override;
  // The engine's frame, or the fallback (a blue box in a black frame)
  // when the engine draws nothing.
  void DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;

  // Makes the sink and the engine when missing and hands the engine the
  // control's movie and play mode.
  void EngineCreate() noexcept;
  MovieEngine* Engine() const noexcept { return engine_; }

 private:
  MovieEngineSink* sink_ = nullptr;  // owned, made on first use
  MovieEngine* engine_ = nullptr;    // owned
};

// The open operation's registration (ControlsInstall).
void MovieControlsInstall() noexcept;

// ---- Exported operations: (control, ignored word[, value]) ----
RT_ENTRY ClassRef* MoviePlayerClassRef() noexcept;
RT_ENTRY ClassRef* MoviePlayerActionClassRef() noexcept;
// Plain stores.
RT_ENTRY RtBool MoviePlayerAutoPlayGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerAutoPlaySet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerBorderGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerBorderSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerSpeakerGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerSpeakerSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerStepGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerStepSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerDragGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerDragSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerAutoResizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerAutoResizeSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// Stored; an open engine is told only when the value changes.
RT_ENTRY RtBool MoviePlayerControllerGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerControllerSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool MoviePlayerMutedGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerMutedSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
// Stored; modes 0, 1 and 2 reach an open engine, other values are kept only.
RT_ENTRY int32_t MoviePlayerPlayModeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerPlayModeSet(RuntimeObject* control, int32_t, int32_t mode) noexcept;
// The movie with one reference for the caller; the setter retains the new
// one, releases the old and brings an open peer's engine up to date.
RT_ENTRY RuntimeObject* MoviePlayerMovieGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerMovieSet(RuntimeObject* control, int32_t, RuntimeObject* movie) noexcept;
// Over the engine: neutral (false, 0, 0.0, nothing) without an open engine.
RT_ENTRY RtBool MoviePlayerHasMovie(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY double MoviePlayerDurationGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY double MoviePlayerPositionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerPositionSet(RuntimeObject* control, int32_t, double seconds) noexcept;
RT_ENTRY int32_t MoviePlayerVolumeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MoviePlayerVolumeSet(RuntimeObject* control, int32_t, int32_t volume) noexcept;
RT_ENTRY int32_t MoviePlayerMovieWidth(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY int32_t MoviePlayerMovieHeight(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY int32_t MoviePlayerPlay(RuntimeObject* control) noexcept;
RT_ENTRY int32_t MoviePlayerStop(RuntimeObject* control) noexcept;
// The command object named `name` (borrowed): "Play" gives command 1,
// "Stop" command 2 (letter case ignored), anything else null. The command
// holds a reference to the control.
RT_ENTRY RuntimeObject* MoviePlayerCommand(RuntimeObject* control, StringRecordRef name) noexcept;
// Runs a command: the engine's play (1) or stop (2) word, 0 without one.
RT_ENTRY int32_t MoviePlayerCommandRun(RuntimeObject* command) noexcept;
// The command number of a command object (1 or 2), 0 for anything else.
int32_t MoviePlayerCommandNumber(RuntimeObject* command) noexcept;
