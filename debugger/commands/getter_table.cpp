// The library's named getters: properties of the framework's own classes
// that exist only as getter functions. Names read "<class>.<property>.Get()"
// as the development environment's debugger asks for them.
#include "controls/buttons/buttons.h"
#include "controls/container/control_container.h"
#include "controls/listbox/list_box.h"
#include "controls/items/item_list.h"
#include "controls/panels/panels.h"
#include "controls/text/text_edit.h"
#include "debugger/commands/getter_map.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "shell/app/app_executable.h"
#include "shell/app/application.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/painting/window_paint.h"
#include "shell/windowing/window_list_services.h"
#include "shell/windows/user_window.h"

namespace {

// Every getter is called as (object, parameter) with the C convention. The
// caller pops the arguments, so a getter that takes fewer (the object only,
// or nothing, as for the window count) is called safely through that shape.
template <typename F>
constexpr GetterFunction Bound(F function) {
  return reinterpret_cast<GetterFunction>(function);
}

// The library reads every bound through one entry with the side as its
// word; the debugger's parameter must not pick the side, the row does.
enum ControlSide : int32_t { kControlLeft = 0, kControlTop = 1, kControlWidth = 2, kControlHeight = 3 };
template <ControlSide side>
int32_t ControlBound(RuntimeObject* control, int32_t) noexcept {
  return ControlBoundGet(control, side);
}

// The library's mask getter makes a mask on request. Looking at a stopped
// program must not change it, so the debugger's parameter never asks for
// one: a picture without a mask shows none.
RuntimeObject* PictureMaskIfAny(RuntimeObject* picture, int32_t) noexcept {
  return PictureMask(picture, 0);
}

// Rows whose getter the library does not have yet hold kGetterNotYetBound;
// whoever adds the getter binds its row, keeping the order.
const GetterRow kLibraryGetters[] = {
    // Graphics
    {"Graphics.ForeColor.Get()", Bound(&GraphicsColourGet)},
    {"Graphics.PenWidth.Get()", Bound(&GraphicsPenWidthGet)},
    {"Graphics.PenHeight.Get()", Bound(&GraphicsPenHeightGet)},
    {"Graphics.TextFont.Get()", Bound(&GraphicsFontNameGet)},
    {"Graphics.TextSize.Get()", Bound(&GraphicsFontSizeGet)},
    {"Graphics.Bold.Get()", Bound(&GraphicsBoldGet)},
    {"Graphics.Italic.Get()", Bound(&GraphicsItalicGet)},
    {"Graphics.Underline.Get()", Bound(&GraphicsUnderlineGet)},
    {"Graphics.TextUnit.Get()", Bound(&GraphicsTextUnitGet)},
    {"Graphics.Width.Get()", Bound(&GraphicsWidthGet)},
    {"Graphics.Height.Get()", Bound(&GraphicsHeightGet)},
    {"Graphics.TextAscent.Get()", Bound(&GraphicsTextAscentGet)},
    {"Graphics.TextHeight.Get()", Bound(&GraphicsTextHeightGet)},
    // Pictures
    {"Picture.Width.Get()", Bound(&PictureWidth)},
    {"Picture.Height.Get()", Bound(&PictureHeight)},
    {"Picture.Depth.Get()", Bound(&PictureDepth)},
    {"Picture.Graphics.Get()", Bound(&PictureGraphics)},
    {"Picture.Mask.Get()", Bound(&PictureMaskIfAny)},
    {"Picture.HasAlphaChannel.Get()", Bound(&PictureHasAlpha)},
    {"Picture.Transparent.Get()", Bound(&PictureTransparentGet)},
    {"Picture.HorizontalResolution.Get()", Bound(&PictureHorizontalResolution)},
    {"Picture.VerticalResolution.Get()", Bound(&PictureVerticalResolution)},
    // Application
    {"Application.ExecutableFile.Get()", Bound(&AppExecutableFile)},
    {"Application.MouseCursor.Get()", Bound(&AppMouseCursorGet)},
    {"Application.WindowCount.Get()", Bound(&NativeWindowCountOpen)},
    {"Application.MenuBar.Get()", Bound(&AppMenuBarGet)},
    // Windows
    {"Window.Title.Get()", Bound(&WindowTitleGet)},
    {"Window.Left.Get()", Bound(&WindowLeftGet)},
    {"Window.Top.Get()", Bound(&WindowTopGet)},
    {"Window.Width.Get()", Bound(&WindowWidthGet)},
    {"Window.Height.Get()", Bound(&WindowHeightGet)},
    {"Window.MinWidth.Get()", Bound(&WindowMinWidthGet)},
    {"Window.MinHeight.Get()", Bound(&WindowMinHeightGet)},
    {"Window.MaxWidth.Get()", Bound(&WindowMaxWidthGet)},
    {"Window.MaxHeight.Get()", Bound(&WindowMaxHeightGet)},
    {"Window.Visible.Get()", Bound(&WindowVisibleGet)},
    {"Window.Frame.Get()", Bound(&WindowFrameTypeGet)},
    {"Window.BackColor.Get()", Bound(&WindowBackdropColourGet)},
    {"Window.HasBackColor.Get()", Bound(&WindowHasBackdropColourGet)},
    {"Window.Resizeable.Get()", Bound(&WindowResizeableGet)},
    {"Window.FullScreen.Get()", Bound(&WindowFullScreenGet)},
    {"Window.Handle.Get()", Bound(&WindowHandleGet)},
    {"Window.Focus.Get()", Bound(&WindowFocusGet)},
    {"Window.ControlCount.Get()", Bound(&WindowControlCountGet)},
    {"Window.MenuBar.Get()", Bound(&WindowMenuBarGet)},
    {"Window.MouseX.Get()", Bound(&WindowMouseXGet)},
    {"Window.MouseY.Get()", Bound(&WindowMouseYGet)},
    // Controls
    {"Control.Name.Get()", Bound(&ControlNameGet)},
    {"Control.Index.Get()", Bound(&ControlArrayIndexGet)},
    {"Control.Left.Get()", Bound(&ControlBound<kControlLeft>)},
    {"Control.Top.Get()", Bound(&ControlBound<kControlTop>)},
    {"Control.Width.Get()", Bound(&ControlBound<kControlWidth>)},
    {"Control.Height.Get()", Bound(&ControlBound<kControlHeight>)},
    {"Control.Enabled.Get()", Bound(&ControlEnabledGet)},
    {"Control.Visible.Get()", Bound(&ControlVisibleGet)},
    {"Control.Window.Get()", Bound(&ControlWindowGet)},
    {"Control.Parent.Get()", Bound(&ControlParentGet)},
    {"Control.Handle.Get()", Bound(&WindowHandleGet)},
    {"Control.MouseX.Get()", Bound(&ControlMouseX)},
    {"Control.MouseY.Get()", Bound(&ControlMouseY)},
    {"Control.PanelIndex.Get()", Bound(&ControlPanelIndexGet)},
    {"Control.HelpTag.Get()", Bound(&ControlHelpTextGet)},
    {"TextEdit.Text.Get()", Bound(&TextEditControlText)},
    {"TextEdit.SelStart.Get()", Bound(&TextEditSelStartGet)},
    {"TextEdit.SelLength.Get()", Bound(&TextEditSelLengthGet)},
    {"Button.Caption.Get()", Bound(&ButtonCaptionGet)},
    {"CheckBox.Value.Get()", Bound(&ButtonValueGet)},
    {"ListBox.ListIndex.Get()", Bound(&ListBoxListIndexGet)},
    {"ListBox.ListCount.Get()", Bound(&ListBoxListCountGet)},
    {"ListBox.ColumnCount.Get()", Bound(&ListBoxColumnCountGet)},
    {"PopupMenu.ListIndex.Get()", Bound(&ItemListListIndex)},
    {"TabPanel.Value.Get()", Bound(&TabCurrentGet)},
};
static_assert(sizeof(kLibraryGetters) / sizeof(kLibraryGetters[0]) == 72,
              "the debugger knows the library's getters by these 72 rows");
static_assert(sizeof(GetterRow) == 8);

}  // namespace

void DebugGetterRegisterLibraryTable(GetterMap& map) noexcept {
  DebugGetterRegisterTable(map, kLibraryGetters, sizeof kLibraryGetters / sizeof kLibraryGetters[0]);
}
