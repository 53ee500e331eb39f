// Plug-in controls: controls whose class a plug-in registered with a
// control definition. The host gives each one a peer of its own class,
// calls the plug-in's callbacks when the control is constructed, opened
// and destroyed, and offers plug-ins operations on the control, on
// graphics objects that draw into it, and on pictures made from their
// pixels.
//
// A compiled application derives the class of each plug-in control from
// the library's "PluginControl" class, whose construction, destruction
// and opening run the host's side; the plug-in's definition is found by
// the name of the application's class (or the nearest ancestor that has
// one).
#pragma once

#include <windows.h>

#include "controls/pattern/user_control.h"
#include "plugins/plugin_interface.h"
#include "plugins/registration/plugin_registration.h"

static_assert(sizeof(PluginTextStyle) == 20);
static_assert(offsetof(PluginTextStyle, fontName) == 4);
static_assert(offsetof(PluginTextStyle, size) == 8);
static_assert(offsetof(PluginTextStyle, colour) == 12);
static_assert(offsetof(PluginTextStyle, bold) == 16);
static_assert(offsetof(PluginTextStyle, fourthFlag) == 19);
static_assert(sizeof(PluginPixelInfo) == 24);
static_assert(offsetof(PluginPixelInfo, depth) == 16);
static_assert(offsetof(PluginPixelInfo, transparent) == 20);

struct PluginControlData {
  UserControlData base;
  PluginControlListNode* node;  // the definition's node, null when none was found
  uint8_t constructed;
};

RT_DECLARE_BUILTIN_CLASS(PluginControl);

// The data of a plug-in control, or null.
PluginControlData* PluginControlOf(RuntimeObject* control) noexcept;

// The peer of a plug-in control: a child window of its own inside its
// parent. The creation flag is the inverse of bit 8 of the definition's
// flags; the peer keeps it for the plug-in's drawing.
class PluginControlPeer final : public ControlPeer {
 public:
  PluginControlPeer(RuntimeObject* control, ControlPeer* parent, WindowView* view, int32_t page,
                    bool creationFlag, ShortRect bounds) noexcept;
  ~PluginControlPeer() override;
  // A context over the peer's window in which plug-ins draw in window
  // coordinates (one reference for the caller); null without a window.
  DrawingContext* DrawingContextGet() noexcept;
  bool CreationFlag() const noexcept { return creationFlag_; }

 private:
  bool creationFlag_;
};

// The host's side of the class (the class's construction, destruction and
// opening run these; tests call them too).
// Marks the control constructed, finds its definition by class name and
// calls the construct callback; a class without a definition is a failed
// check and no callback runs.
void PluginControlConstruct(RuntimeObject* control) noexcept;
// Closes an open peer (detached from the control first: Close may delete
// it), then calls the destroy callback.
void PluginControlDestroy(RuntimeObject* control) noexcept;
// Makes and opens the peer, then calls the open callback with the peer as
// the current plug-in control peer, restored when the callback returns.
bool PluginControlOpen(RuntimeObject* control, ControlPeer* parentPeer) noexcept;
// The peer whose open callback runs, or null.
ControlPeer* PluginControlPeerCurrent() noexcept;
// Registers the class's open operation (PluginsInstall).
void PluginControlsInstall() noexcept;

// ---- Offered to plug-ins (C convention). Null controls, graphics objects
// and pictures, and controls without a peer, give the neutral result. ----
RT_ENTRY StringRecord* PluginControlNameGet(RuntimeObject* control) noexcept;
RT_ENTRY void PluginControlBoundsGet(RuntimeObject* control, ShortRect* out) noexcept;
RT_ENTRY RtBool PluginControlVisibleGet(RuntimeObject* control) noexcept;
// Stores the visible byte and sends 7 (shown) or 8 (hidden) to the peer
// and down the control's subtree.
RT_ENTRY void PluginControlVisibleSet(RuntimeObject* control, RtBool visible) noexcept;
RT_ENTRY RtBool PluginControlEnabledGet(RuntimeObject* control) noexcept;
// Whether the peer is shown and realised; 0 without a peer.
RT_ENTRY RtBool PluginControlPeerByteGet(RuntimeObject* control) noexcept;
RT_ENTRY void PluginControlRedraw(RuntimeObject* control) noexcept;
RT_ENTRY void PluginControlRedrawRect(RuntimeObject* control, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom) noexcept;
RT_ENTRY RtBool PluginControlHasFocus(RuntimeObject* control) noexcept;
RT_ENTRY void PluginControlFocusSet(RuntimeObject* control, RtBool focus) noexcept;
RT_ENTRY HWND PluginControlWindowHandle(RuntimeObject* control) noexcept;
RT_ENTRY HWND PluginWindowHandle(RuntimeObject* window) noexcept;
// The outermost window that shows the control (borrowed), or null.
RT_ENTRY RuntimeObject* PluginControlTopWindow(RuntimeObject* control) noexcept;
// The control whose peer the control's peer lies in (borrowed); null when
// that is the window itself.
RT_ENTRY RuntimeObject* PluginControlParentGet(RuntimeObject* control) noexcept;
// The colour behind the control (0x00RRGGBB): the window's backdrop colour
// when it has one, else the system's button face.
RT_ENTRY void PluginControlBackgroundColourGet(RuntimeObject* control, uint32_t* out) noexcept;
// The native window in which the peer draws and, in *offset when given,
// where the peer's bounds start in it; 0 without a peer.
RT_ENTRY HWND PluginControlPeerForward(RuntimeObject* control, POINT* offset,
                                       int32_t flag) noexcept;

// Graphics objects (one reference for the caller) drawing into the
// control's window, or into `dc`, in window coordinates.
RT_ENTRY RuntimeObject* PluginControlGraphicsNew(RuntimeObject* control) noexcept;
RT_ENTRY RuntimeObject* PluginControlGraphicsForDC(RuntimeObject* control, HDC dc) noexcept;
RT_ENTRY void PluginGraphicsTextStyleGet(RuntimeObject* graphics, PluginTextStyle* out) noexcept;
RT_ENTRY void PluginGraphicsTextStyleSet(RuntimeObject* graphics,
                                         const PluginTextStyle* style) noexcept;
RT_ENTRY void PluginGraphicsOriginGet(RuntimeObject* graphics, int32_t* x, int32_t* y) noexcept;
RT_ENTRY void PluginGraphicsOriginSet(RuntimeObject* graphics, int32_t x, int32_t y) noexcept;
RT_ENTRY HDC PluginGraphicsDeviceContextGet(RuntimeObject* graphics) noexcept;
RT_ENTRY int32_t PluginSystemCharSet() noexcept;

// Pictures (one reference for the caller).
// From a packed DIB in global memory; with `freeHandle` the block is freed
// once, whether or not a picture could be made.
RT_ENTRY RuntimeObject* PluginPictureFromPackedDib(HGLOBAL block, RtBool freeHandle) noexcept;
// A 32-bit picture of the pixels in `format` (PLUGIN_PIXELS_*), rows
// `rowBytes` apart; null for null pixels, a side outside 1..32767, another
// format, rows shorter than a row of pixels, or no memory.
RT_ENTRY RuntimeObject* PluginPictureFromPixels(int32_t width, int32_t height, int32_t format,
                                                const uint8_t* pixels, int32_t rowBytes) noexcept;
// The mask: with `make`, made on first use; without, the current one or null.
RT_ENTRY RuntimeObject* PluginPictureMaskGet(RuntimeObject* picture, RtBool make) noexcept;
// The picture's native image (the default kind) into *out; a native image
// that was given must be released with PluginPictureNativeImageRelease.
RT_ENTRY RtBool PluginPixelInfoGet(RuntimeObject* picture, PluginPixelInfo* out) noexcept;
// The same for native image kind `kind`: false when the picture has none
// of that kind and `kind` is not 0.
RT_ENTRY RtBool PluginPixelInfoGetEx(RuntimeObject* picture, PluginPixelInfo* out,
                                     int32_t kind) noexcept;
RT_ENTRY void PluginPictureNativeImageRelease(RuntimeObject* picture) noexcept;
RT_ENTRY void PluginPictureNotify(RuntimeObject* picture) noexcept;
// Draws the whole picture into `rect` (device coordinates) of `dc`; true
// when it was drawn.
RT_ENTRY RtBool PluginPictureDrawToDC(HDC dc, RuntimeObject* picture, const ShortRect* rect,
                                      RtBool whiteTransparent) noexcept;
