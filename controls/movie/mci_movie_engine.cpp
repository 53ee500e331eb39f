// The library's player engine over MCI's AVI device. The device draws a
// frame wherever it is told (`update ... hdc`), so the engine never needs
// a window of its own to show: its default window stays hidden and every
// paint copies the current frame into the paint's device context.
#include <windows.h>

#include <mmsystem.h>

#include <cstdio>
#include <cwchar>
#include <new>
#include <string>

#include "controls/movie/movie_control.h"
#include "controls/movie/movie_object.h"

namespace {

// Drives one movie at a time by sending MCI command strings that name the device by alias_. open_
// decides whether a command may be sent: without a movie, queries give 0 and most setters do
// nothing. The muted flag and play mode are kept across movies, so they can be set before one is
// opened; volume and position go straight to the device and are not remembered.
class MciMovieEngine final : public MovieEngine {
 public:
  MciMovieEngine(MovieEngineSink* sink, ControlPeer* peer) noexcept : sink_(sink), peer_(peer) {
    // Each engine needs its own alias, since the commands find their device by that name. The
    // first engine becomes apprtmovie1, and even a ten-digit serial fits the 32 characters.
    static unsigned serial = 0;
    std::swprintf(alias_, sizeof(alias_) / sizeof(alias_[0]), L"apprtmovie%u", ++serial);
  }
  ~MciMovieEngine() override { CloseMovie(); }

  bool HasMovie() noexcept override { return open_; }
  // The device answers in milliseconds because MovieSet selects that format, so a length of 2500
  // becomes 2.5 seconds.
  double Duration() noexcept override { return open_ ? StatusNumber(L"length") / 1000.0 : 0.0; }
  double Position() noexcept override {
    return open_ ? StatusNumber(L"position") / 1000.0 : 0.0;
  }
  int32_t Volume() noexcept override {
    // The device counts 0 to 1000, the control 0 to 256.
    return open_ ? int32_t(StatusNumber(L"volume") * 256 / 1000) : 0;
  }

  bool Draw(DrawingContext* context, int32_t left, int32_t top) noexcept override {
    if (!open_ || !context || !peer_) return false;
    const int32_t width = peer_->bounds.right - peer_->bounds.left;
    const int32_t height = peer_->bounds.bottom - peer_->bounds.top;
    if (width <= 0 || height <= 0) return false;
    // Taken only after the size checks, so the returns above have nothing to release. From here on
    // both a failed and a successful command must reach BlitDcRelease.
    HDC dc = context->BlitDcGet();
    if (!dc) return false;
    wchar_t command[160];
    // The destination is relative to the device context, so the context's origin is taken off:
    // left 50 with origin 20 gives 30. The frame is stretched to the peer's bounds, whatever the
    // movie's own size.
    std::swprintf(command, sizeof(command) / sizeof(command[0]),
                  L"put %ls destination at %d %d %d %d", alias_, left - context->OriginX(),
                  top - context->OriginY(), width, height);
    bool drawn = Send(command);
    if (drawn) {
      // The handle is sent as a decimal number. Windows handles have only 32 significant bits, so
      // the cast to unsigned long loses nothing in a 64-bit process.
      std::swprintf(command, sizeof(command) / sizeof(command[0]), L"update %ls hdc %lu", alias_,
                    static_cast<unsigned long>(reinterpret_cast<uintptr_t>(dc)));
      drawn = Send(command);
    }
    context->BlitDcRelease();
    return drawn;
  }

  // The device has no controller bar that could take a press.
  bool MouseDown(int32_t, int32_t, uint32_t) noexcept override { return false; }

  void MovieSet(RuntimeObject* movie, bool) noexcept override {
    // The old movie must be closed first because the new one is opened under the same alias. If
    // there is no path or the open fails, the engine is left without a movie.
    CloseMovie();
    const std::u16string path = MovieSourcePath(movie);
    if (path.empty()) return;
    std::wstring command = L"open \"";
    // wchar_t is 16 bits wide on Windows, like char16_t, so the path's units can be copied as they
    // are. The quotes keep a path with spaces in one piece.
    command.append(reinterpret_cast<const wchar_t*>(path.data()), path.size());
    command += L"\" type avivideo alias ";
    command += alias_;
    if (!Send(command.c_str())) return;
    open_ = true;
    SendVerb(L"window", L" state hide");
    // Duration, Position and PositionSet all count on this format.
    SendVerb(L"set", L" time format milliseconds");
    // Applies a mute that was set while no movie was open.
    if (muted_) SendVerb(L"setaudio", L" off");
    // Sent once open_ is true, so a sink that asks for the natural size in reply gets the new
    // movie's.
    sink_->SizeChanged();
    MovieControlData* d = MovieControlOf(peer_ ? peer_->control : nullptr);
    if (d && d->autoPlay) Play();
  }

  int32_t Play() noexcept override {
    if (!open_) return 0;
    // Both modes use MCI's repeat, which starts over from the beginning. A mode set during
    // playback counts from the next Play.
    const bool looping = mode_ == kMoviePlayLooping || mode_ == kMoviePlayPalindrome;
    if (!SendVerb(L"play", looping ? L" repeat" : L"")) return 0;
    sink_->Started();
    return 1;
  }
  int32_t Stop() noexcept override {
    if (!open_ || !SendVerb(L"stop")) return 0;
    sink_->Stopped();
    return 1;
  }
  void PlayModeSet(int32_t mode) noexcept override { mode_ = mode; }
  void PositionSet(double seconds) noexcept override {
    if (!open_) return;
    wchar_t command[96];
    // Adding 0.5 rounds to the nearest millisecond: 1.2346 seconds becomes 1235. Negative times
    // seek to 0.
    std::swprintf(command, sizeof(command) / sizeof(command[0]), L"seek %ls to %ld", alias_,
                  long(seconds < 0 ? 0 : seconds * 1000.0 + 0.5));
    Send(command);
  }
  void VolumeSet(int32_t volume) noexcept override {
    if (!open_) return;
    // Maps 0 to 256 onto 0 to 1000, with values outside clamped: 128 gives 500 and 300 gives 1000.
    // The division truncates, so 100 gives 390.
    const long level = volume < 0 ? 0 : volume > 256 ? 1000 : long(volume) * 1000 / 256;
    wchar_t command[96];
    std::swprintf(command, sizeof(command) / sizeof(command[0]), L"setaudio %ls volume to %ld",
                  alias_, level);
    Send(command);
  }
  void ControllerShownSet(bool) noexcept override {}
  void MutedSet(bool muted) noexcept override {
    muted_ = muted;
    if (open_) SendVerb(L"setaudio", muted ? L" off" : L" on");
  }
  int32_t NaturalWidth() noexcept override { return SourceSize(2); }
  int32_t NaturalHeight() noexcept override { return SourceSize(3); }
  void Show() noexcept override {}
  void Hide() noexcept override {}

 private:
  bool Send(const wchar_t* command, wchar_t* reply = nullptr, UINT replyLength = 0) noexcept {
    // MCI returns 0 for success. No callback window is given because none of the commands asks for
    // notification.
    return mciSendStringW(command, reply, replyLength, nullptr) == 0;
  }
  // "verb alias rest".
  bool SendVerb(const wchar_t* verb, const wchar_t* rest = L"") noexcept {
    std::wstring command = verb;
    command += L' ';
    command += alias_;
    // Appended as it stands, so callers start it with a space, as in "play apprtmovie1 repeat".
    command += rest;
    return Send(command.c_str());
  }
  double StatusNumber(const wchar_t* item) noexcept {
    wchar_t command[96], reply[64] = {};
    std::swprintf(command, sizeof(command) / sizeof(command[0]), L"status %ls %ls", alias_, item);
    // A refused query reads as 0, which callers cannot tell from a real 0.
    if (!Send(command, reply, sizeof(reply) / sizeof(reply[0]))) return 0.0;
    return std::wcstod(reply, nullptr);
  }
  // Field `index` of the source rectangle "left top width height".
  int32_t SourceSize(int index) noexcept {
    if (!open_) return 0;
    wchar_t command[96], reply[64] = {};
    std::swprintf(command, sizeof(command) / sizeof(command[0]), L"where %ls source", alias_);
    if (!Send(command, reply, sizeof(reply) / sizeof(reply[0]))) return 0;
    long fields[4] = {};
    // A reply of "0 0 320 240" gives width 320 at index 2 and height 240 at index 3; anything
    // short of four numbers counts as no size.
    if (std::swscanf(reply, L"%ld %ld %ld %ld", &fields[0], &fields[1], &fields[2], &fields[3]) != 4)
      return 0;
    return int32_t(fields[index]);
  }
  void CloseMovie() noexcept {
    if (!open_) return;
    SendVerb(L"close");
    // Cleared whatever the device answered, so a second call, such as the destructor's, does
    // nothing.
    open_ = false;
  }

  // Neither pointer is owned, and both must outlive the engine. The sink is called without a null
  // check, while the peer may be null.
  MovieEngineSink* sink_;
  ControlPeer* peer_;
  wchar_t alias_[32];
  bool open_ = false;
  bool muted_ = false;
  int32_t mode_ = kMoviePlayOnce;
};

}  // namespace

MovieEngine* MciMovieEngineCreate(MovieEngineSink* sink, ControlPeer* peer, int32_t,
                                  ShortRect) noexcept {
  return new (std::nothrow) MciMovieEngine(sink, peer);
}
