/*
 * Keeps a movie control's settings in its private data and plays the movie through an engine owned
 * by the control's peer. Opening runs OpenMovie, which makes the MoviePeer, lets it build its sink
 * and engine, and only then stores it in the control. Exported setters write to the control's data
 * first and pass some values on when EngineOf finds an engine; playback calls go straight to the
 * engine. Events travel the other way, from the engine through the sink to the control's event
 * slots. The process-wide g_factory decides which engine a new peer gets.
 */
#include "controls/movie/movie_control.h"

#include <new>

#include "controls/container/control_container.h"
#include "controls/movie/movie_object.h"
#include "core/base/ascii.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/string_core.h"
#include "shell/painting/window_paint.h"
#include "shell/windowing/window_view.h"

namespace {

void MovieConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}
void MovieDestruct(void* privateData, RuntimeObject* control) {
  // The control hook runs while the movie reference is still held, so whatever it reaches through
  // the control still finds d->movie valid.
  ControlDestroyHook(control);
  auto* d = static_cast<MovieControlData*>(privateData);
  if (d->movie) ObjectRelease(d->movie);
  d->movie = nullptr;
}
const ClassDescriptorOperations kMovieControlOperations = {&MovieConstruct, &MovieDestruct};

// The command's private data. Its reference keeps the control alive for as long as the command
// object exists, and CommandDestruct gives it back.
struct MovieCommandData {
  RuntimeObject* control;  // one reference
  int32_t command;         // 1 play, 2 stop
};
void CommandDestruct(void* privateData, RuntimeObject*) {
  auto* d = static_cast<MovieCommandData*>(privateData);
  if (d->control) ObjectRelease(d->control);
  d->control = nullptr;
}
// There is no construct hook: MoviePlayerCommand fills in both fields right after making the
// object.
const ClassDescriptorOperations kCommandOperations = {nullptr, &CommandDestruct};

}  // namespace

RT_DEFINE_BUILTIN_CLASS(MoviePlayer, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        MovieControlData, &kMovieControlOperations);
RT_DEFINE_BUILTIN_CLASS(MoviePlayerAction, nullptr, nullptr, sizeof(RuntimeObject),
                        MovieCommandData, &kCommandOperations);
// sizeof counts the terminating zero of a literal, hence the minus one.
static_assert(sizeof("MoviePlayer") - 1 == 11 && sizeof("MoviePlayerAction") - 1 == 17);

MovieControlData* MovieControlOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, MoviePlayerDescriptor.linkedClass)) return nullptr;
  return static_cast<MovieControlData*>(ClassPrivateData(&MoviePlayerDescriptor, control));
}

namespace {

// Read only when a peer has no engine yet, so replacing it leaves engines that already exist as
// they are.
MovieEngineFactory g_factory = &MciMovieEngineCreate;

// Raises the control's events; the control is not counted (it outlives its
// peer, which owns the sink).
class MoviePeerSink final : public MovieEngineSink {
 public:
  explicit MoviePeerSink(RuntimeObject* control) noexcept : control_(control) {}
  void Started() noexcept override { Raise(kMovieEventPlay); }
  void Stopped() noexcept override { Raise(kMovieEventStop); }
  void SizeChanged() noexcept override { Raise(kMovieEventResized); }

 private:
  void Raise(int number) noexcept {
    RaiseUnbracketed(control_, ControlEventSlot(kMoviePlayer, number));
  }
  RuntimeObject* control_;
};

// The modes form one unbroken range from 0 to 2, so two comparisons are enough: -1 and 3 are both
// refused.
bool KnownPlayMode(int32_t mode) { return mode >= kMoviePlayOnce && mode <= kMoviePlayPalindrome; }

// The cast gives null both for a control without a peer and for a peer of another type.
MoviePeer* PeerOf(MovieControlData* d) {
  return d ? dynamic_cast<MoviePeer*>(d->base.peer) : nullptr;
}
// A wrong object, a control with no peer and a peer without an engine all end as null here, so the
// exported operations need just one test.
MovieEngine* EngineOf(RuntimeObject* control) {
  MoviePeer* peer = PeerOf(MovieControlOf(control));
  return peer ? peer->Engine() : nullptr;
}

// The peer is stored in the control only after EngineCreate. Until then PeerOf gives null, so a
// setter called while the engine is being made changes the control's data without reaching the
// half-built peer.
bool OpenMovie(RuntimeObject* control, ControlPeer* parentPeer) {
  MovieControlData* d = MovieControlOf(control);
  if (!d) return false;
  auto* peer = new (std::nothrow) MoviePeer(control, parentPeer,
                                            parentPeer ? nullptr : d->base.view, d->base.page,
                                            d->base.bounds);
  if (!peer) return false;
  peer->enabled = d->base.enabled;
  peer->EngineCreate();
  d->base.peer = peer;
  return peer->OpenIn(parentPeer);
}

// Brings a coordinate back into the 16-bit range: -32769 becomes -32768 and 32768 becomes 32767,
// where a plain cast would wrap to the opposite edge.
int16_t Clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

}  // namespace

// Returning the previous factory lets a caller put it back afterwards. The stored pointer is never
// null, so EngineCreate calls it without a test.
MovieEngineFactory MovieEngineFactorySet(MovieEngineFactory factory) noexcept {
  MovieEngineFactory previous = g_factory;
  g_factory = factory ? factory : &MciMovieEngineCreate;
  return previous;
}
MovieEngineFactory MovieEngineFactoryGet() noexcept { return g_factory; }

void MovieControlsInstall() noexcept {
  ControlClassOpenRegister(&MoviePlayerDescriptor, &OpenMovie);
}

// ---- Peer ----------------------------------------------------------------------------

MoviePeer::MoviePeer(RuntimeObject* owner, ControlPeer* parentPeer, WindowView* view,
                     int32_t pageIndex, ShortRect r) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(r.top, r.left), ShortRectPackFirst(r.bottom, r.right)) {
  control = owner;
  if (UserControlData* d = UserControlOf(owner)) {
    visible = d->visible;
    d->bounds = bounds;
  }
}

// The engine was given the sink's address, so it has to go before the sink does. After Close the
// engine pointer is already null and deleting it does nothing.
MoviePeer::~MoviePeer() {
  delete engine_;
  engine_ = nullptr;
  delete sink_;
  sink_ = nullptr;
  BaseFinish();
}

// Can be called repeatedly: an existing sink and engine are kept, and only the movie and play mode
// are handed over again. MoviePlayerMovieSet relies on this to update an open peer. If the sink or
// the engine can't be made, the peer carries on without an engine and draws the fallback box.
void MoviePeer::EngineCreate() noexcept {
  MovieControlData* d = MovieControlOf(control);
  if (!d) return;
  if (!sink_) sink_ = new (std::nothrow) MoviePeerSink(control);
  if (!sink_) return;
  // Page and bounds are those of the moment the engine is made; later calls do not pass them
  // again.
  if (!engine_) engine_ = g_factory(sink_, this, page, bounds);
  if (!engine_) return;
  if (d->movie) engine_->MovieSet(d->movie, d->autoResize != 0);
  if (KnownPlayMode(d->playMode)) engine_->PlayModeSet(d->playMode);
}

bool MoviePeer::OpenIn(ControlPeer* parentPeer) noexcept {
  JoinParent(parentPeer);
  Redraw(true);
  return true;
}

// With engine_ null, EngineOf finds nothing and the exported playback calls return their neutral
// values. The sink stays until the destructor.
void MoviePeer::Close() noexcept {
  delete engine_;
  engine_ = nullptr;
  ControlPeer::Close();
}

// Invalidates the movie's area, plus the border if there is one. Bounds of top 10, left 10, bottom
// 60, right 110 grow to 9, 9, 61, 111.
void MoviePeer::Redraw(bool erase) noexcept {
  ShortRect area = bounds;
  MovieControlData* d = MovieControlOf(control);
  if (d && d->border) {
    area = ShortRect{Clamp16(area.top - 1), Clamp16(area.left - 1), Clamp16(area.bottom + 1),
                     Clamp16(area.right + 1)};
  }
  // The test comes after the border is added, and an inverted rectangle is replaced by an empty
  // one instead of being passed on.
  if (area.right < area.left || area.bottom < area.top) area = ShortRect{};
  WindowlessAreaInvalidate(this, area, erase);
}

void MoviePeer::StateApply(int32_t code) noexcept {
  if (code == 7 || code == 8) {
    // The flag is set before the repaint because DrawIntoContext draws nothing while it is false.
    visible = code == 7;
    if (engine_) code == 7 ? engine_->Show() : engine_->Hide();
    Redraw(true);
  }
  // The base class gets each code, including 7 and 8 after they were handled here.
  ControlPeer::StateApply(code);
}

void MoviePeer::DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept {
  if (!context || !visible) return;
  context->DrawBegin();
  if (engine_ && engine_->Draw(context, x, y)) return;
  // Only the size comes from bounds; the position is the caller's. For x 30, y 20 and bounds 100
  // wide and 50 high, the box runs from (30, 20) to (130, 70). The sums are made in 64 bits so
  // that a large x or y can't overflow.
  const ShortRect box = ShortRectMake(y, x, int64_t(y) + (bounds.bottom - bounds.top),
                                      int64_t(x) + (bounds.right - bounds.left));
  // The context belongs to the caller, so its colour is put back after the box and frame are
  // drawn.
  const DrawColour saved = context->Colour();
  context->ColourSet(DrawColour{35, 35, 255, 0});
  context->FillRect(&box);
  context->ColourSet(DrawColour{0, 0, 0, 0});
  context->FrameRect(&box);
  context->ColourSet(saved);
}

bool MoviePeer::MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept {
  // Focus moves before the engine sees the press, and only when the peer has a window and agrees
  // to take it. Without an engine the press counts as taken.
  if (ControlPeerWindowGet(this) && FocusTake()) ControlPeerTakeFocus(this);
  return engine_ ? engine_->MouseDown(x, y, modifiers) : true;
}

// ---- Exported operations -------------------------------------------------------------

RT_ENTRY ClassRef* MoviePlayerClassRef() noexcept { return ControlClassRefOf(kMoviePlayer); }
RT_ENTRY ClassRef* MoviePlayerActionClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "MoviePlayerAction", nullptr, 0);
}

// Makes a getter and setter that touch only the control's data and never call the engine. The
// setter looks at the low byte and stores exactly 0 or 1, so a value of 2 reads back as 1. On an
// object that is no movie control the getter gives 0 and the setter does nothing.
#define MOVIE_PLAIN_BYTE(Name, field)                                                      \
  RT_ENTRY RtBool MoviePlayer##Name##Get(RuntimeObject* control, int32_t) noexcept {       \
    MovieControlData* d = MovieControlOf(control);                                         \
    return d && d->field ? 1 : 0;                                                          \
  }                                                                                        \
  RT_ENTRY void MoviePlayer##Name##Set(RuntimeObject* control, int32_t, RtBool value) noexcept { \
    if (MovieControlData* d = MovieControlOf(control)) d->field = (value & 0xFF) ? 1 : 0;  \
  }
MOVIE_PLAIN_BYTE(AutoPlay, autoPlay)
MOVIE_PLAIN_BYTE(Border, border)
MOVIE_PLAIN_BYTE(Speaker, speakerShown)
MOVIE_PLAIN_BYTE(Step, stepShown)
MOVIE_PLAIN_BYTE(Drag, dragEnabled)
MOVIE_PLAIN_BYTE(AutoResize, autoResize)
#undef MOVIE_PLAIN_BYTE

RT_ENTRY RtBool MoviePlayerControllerGet(RuntimeObject* control, int32_t) noexcept {
  MovieControlData* d = MovieControlOf(control);
  return d && d->controllerShown ? 1 : 0;
}
RT_ENTRY void MoviePlayerControllerSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  MovieControlData* d = MovieControlOf(control);
  // Reduced to 0 or 1 before the comparison, so passing 2 when 1 is stored counts as no change and
  // the engine is not called.
  const uint8_t v = (value & 0xFF) ? 1 : 0;
  if (!d || d->controllerShown == v) return;
  d->controllerShown = v;
  if (MovieEngine* e = EngineOf(control)) e->ControllerShownSet(v != 0);
}
RT_ENTRY RtBool MoviePlayerMutedGet(RuntimeObject* control, int32_t) noexcept {
  MovieControlData* d = MovieControlOf(control);
  return d && d->muted ? 1 : 0;
}
RT_ENTRY void MoviePlayerMutedSet(RuntimeObject* control, int32_t, RtBool value) noexcept {
  MovieControlData* d = MovieControlOf(control);
  const uint8_t v = (value & 0xFF) ? 1 : 0;
  if (!d || d->muted == v) return;
  // The field is written before the engine is told, so an engine that reads the control during the
  // call sees the new value.
  d->muted = v;
  if (MovieEngine* e = EngineOf(control)) e->MutedSet(v != 0);
}

RT_ENTRY int32_t MoviePlayerPlayModeGet(RuntimeObject* control, int32_t) noexcept {
  MovieControlData* d = MovieControlOf(control);
  return d ? d->playMode : 0;
}
RT_ENTRY void MoviePlayerPlayModeSet(RuntimeObject* control, int32_t, int32_t mode) noexcept {
  MovieControlData* d = MovieControlOf(control);
  if (!d) return;
  // Stored before the range test: after setting 5 the getter returns 5, while the engine is not
  // told and keeps the last mode it was given.
  d->playMode = mode;
  if (!KnownPlayMode(mode)) return;
  if (MovieEngine* e = EngineOf(control)) e->PlayModeSet(mode);
}

RT_ENTRY RuntimeObject* MoviePlayerMovieGet(RuntimeObject* control, int32_t) noexcept {
  MovieControlData* d = MovieControlOf(control);
  if (!d || !d->movie) return nullptr;
  ObjectRetain(d->movie);
  return d->movie;
}
// The order matters. The new movie is retained before the old one is released, so setting the same
// movie again can't drop its last reference. The field is stored before EngineCreate, which reads
// it. The old movie is released last because the engine only borrows it and may use it until it
// has been given the new one.
RT_ENTRY void MoviePlayerMovieSet(RuntimeObject* control, int32_t, RuntimeObject* movie) noexcept {
  MovieControlData* d = MovieControlOf(control);
  if (!d) return;
  if (movie) ObjectRetain(movie);
  RuntimeObject* old = d->movie;
  d->movie = movie;
  if (MoviePeer* peer = PeerOf(d)) {
    // A movie taken away closes the engine's movie too; EngineCreate only
    // hands over a movie that is there.
    if (!movie && peer->Engine()) peer->Engine()->MovieSet(nullptr, d->autoResize != 0);
    peer->EngineCreate();
  }
  if (old) ObjectRelease(old);
}

RT_ENTRY RtBool MoviePlayerHasMovie(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e && e->HasMovie() ? 1 : 0;
}
RT_ENTRY double MoviePlayerDurationGet(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->Duration() : 0.0;
}
RT_ENTRY double MoviePlayerPositionGet(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->Position() : 0.0;
}
RT_ENTRY void MoviePlayerPositionSet(RuntimeObject* control, int32_t, double seconds) noexcept {
  // The control keeps no position of its own, so a value set while there is no engine is dropped
  // and not applied later. The volume behaves the same way.
  if (MovieEngine* e = EngineOf(control)) e->PositionSet(seconds);
}
RT_ENTRY int32_t MoviePlayerVolumeGet(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->Volume() : 0;
}
RT_ENTRY void MoviePlayerVolumeSet(RuntimeObject* control, int32_t, int32_t volume) noexcept {
  if (MovieEngine* e = EngineOf(control)) e->VolumeSet(volume);
}
RT_ENTRY int32_t MoviePlayerMovieWidth(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->NaturalWidth() : 0;
}
RT_ENTRY int32_t MoviePlayerMovieHeight(RuntimeObject* control, int32_t) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->NaturalHeight() : 0;
}
RT_ENTRY int32_t MoviePlayerPlay(RuntimeObject* control) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->Play() : 0;
}
RT_ENTRY int32_t MoviePlayerStop(RuntimeObject* control) noexcept {
  MovieEngine* e = EngineOf(control);
  return e ? e->Stop() : 0;
}

namespace {
// Compares without regard to ASCII case and needs both strings to end together. "Pl" fails against
// "Play" because expected still has characters left, and "Player" fails because the name does. An
// empty name matches neither command.
bool NameIs(StringRecord* name, const char* expected) {
  const uint32_t length = StringByteLength(name);
  const uint8_t* bytes = length ? StringBytes(name) : nullptr;
  uint32_t i = 0;
  for (; i < length && expected[i]; ++i)
    if (AsciiToLower(bytes[i]) != AsciiToLower(uint8_t(expected[i]))) return false;
  return i == length && !expected[i];
}
}  // namespace

RT_ENTRY RuntimeObject* MoviePlayerCommand(RuntimeObject* control, StringRecordRef name) noexcept {
  if (!MovieControlOf(control)) return nullptr;
  const int32_t command = NameIs(name, "Play") ? 1 : NameIs(name, "Stop") ? 2 : 0;
  if (!command) return nullptr;
  RuntimeObject* object = nullptr;
  ClassNewInstance(&MoviePlayerActionDescriptor, &object);
  auto* d = ClassPrivateDataIfInstance<MovieCommandData>(MoviePlayerActionDescriptor, object);
  // The object may be missing or lack its private data; whatever was made is released before
  // giving up.
  if (!d) {
    if (object) ObjectRelease(object);
    return nullptr;
  }
  // This reference is the one CommandDestruct releases.
  ObjectRetain(control);
  d->control = control;
  d->command = command;
  return object;
}

int32_t MoviePlayerCommandNumber(RuntimeObject* command) noexcept {
  auto* d = ClassPrivateDataIfInstance<MovieCommandData>(MoviePlayerActionDescriptor, command);
  return d ? d->command : 0;
}

// The engine is looked up when the command runs, not when it is made, so a command created before
// the control opens works once it is open. MoviePlayerCommand stores only 1 or 2, so whatever is
// not 1 means stop.
RT_ENTRY int32_t MoviePlayerCommandRun(RuntimeObject* command) noexcept {
  auto* d = ClassPrivateDataIfInstance<MovieCommandData>(MoviePlayerActionDescriptor, command);
  if (!d) return 0;
  return d->command == 1 ? MoviePlayerPlay(d->control) : MoviePlayerStop(d->control);
}
