// The library's named getters: properties of the framework's own classes
// that exist only as getter functions. Names read "<class>.<property>.Get()"
// as the development environment's debugger asks for them.
#include "debugger/commands/getter_map.h"
#include "graphics/objects/graphics_object.h"

namespace {

template <typename F>
constexpr GetterFunction Bound(F function) {
  return reinterpret_cast<GetterFunction>(function);
}

// Rows of families not built yet hold kGetterNotYetBound; each family binds
// its rows as it lands, keeping the order.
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
    {"Picture.Width.Get()", kGetterNotYetBound},
    {"Picture.Height.Get()", kGetterNotYetBound},
    {"Picture.Depth.Get()", kGetterNotYetBound},
    {"Picture.Graphics.Get()", kGetterNotYetBound},
    {"Picture.Mask.Get()", kGetterNotYetBound},
    {"Picture.HasAlphaChannel.Get()", kGetterNotYetBound},
    {"Picture.Transparent.Get()", kGetterNotYetBound},
    {"Picture.HorizontalResolution.Get()", kGetterNotYetBound},
    {"Picture.VerticalResolution.Get()", kGetterNotYetBound},
    // Application
    {"Application.ExecutableFile.Get()", kGetterNotYetBound},
    {"Application.MouseCursor.Get()", kGetterNotYetBound},
    {"Application.WindowCount.Get()", kGetterNotYetBound},
    {"Application.MenuBar.Get()", kGetterNotYetBound},
    // Windows
    {"Window.Title.Get()", kGetterNotYetBound},
    {"Window.Left.Get()", kGetterNotYetBound},
    {"Window.Top.Get()", kGetterNotYetBound},
    {"Window.Width.Get()", kGetterNotYetBound},
    {"Window.Height.Get()", kGetterNotYetBound},
    {"Window.MinWidth.Get()", kGetterNotYetBound},
    {"Window.MinHeight.Get()", kGetterNotYetBound},
    {"Window.MaxWidth.Get()", kGetterNotYetBound},
    {"Window.MaxHeight.Get()", kGetterNotYetBound},
    {"Window.Visible.Get()", kGetterNotYetBound},
    {"Window.Frame.Get()", kGetterNotYetBound},
    {"Window.BackColor.Get()", kGetterNotYetBound},
    {"Window.HasBackColor.Get()", kGetterNotYetBound},
    {"Window.Resizeable.Get()", kGetterNotYetBound},
    {"Window.FullScreen.Get()", kGetterNotYetBound},
    {"Window.Handle.Get()", kGetterNotYetBound},
    {"Window.Focus.Get()", kGetterNotYetBound},
    {"Window.ControlCount.Get()", kGetterNotYetBound},
    {"Window.MenuBar.Get()", kGetterNotYetBound},
    {"Window.MouseX.Get()", kGetterNotYetBound},
    {"Window.MouseY.Get()", kGetterNotYetBound},
    // Controls
    {"Control.Name.Get()", kGetterNotYetBound},
    {"Control.Index.Get()", kGetterNotYetBound},
    {"Control.Left.Get()", kGetterNotYetBound},
    {"Control.Top.Get()", kGetterNotYetBound},
    {"Control.Width.Get()", kGetterNotYetBound},
    {"Control.Height.Get()", kGetterNotYetBound},
    {"Control.Enabled.Get()", kGetterNotYetBound},
    {"Control.Visible.Get()", kGetterNotYetBound},
    {"Control.Window.Get()", kGetterNotYetBound},
    {"Control.Parent.Get()", kGetterNotYetBound},
    {"Control.Handle.Get()", kGetterNotYetBound},
    {"Control.MouseX.Get()", kGetterNotYetBound},
    {"Control.MouseY.Get()", kGetterNotYetBound},
    {"Control.PanelIndex.Get()", kGetterNotYetBound},
    {"Control.HelpTag.Get()", kGetterNotYetBound},
    {"TextEdit.Text.Get()", kGetterNotYetBound},
    {"TextEdit.SelStart.Get()", kGetterNotYetBound},
    {"TextEdit.SelLength.Get()", kGetterNotYetBound},
    {"Button.Caption.Get()", kGetterNotYetBound},
    {"CheckBox.Value.Get()", kGetterNotYetBound},
    {"ListBox.ListIndex.Get()", kGetterNotYetBound},
    {"ListBox.ListCount.Get()", kGetterNotYetBound},
    {"ListBox.ColumnCount.Get()", kGetterNotYetBound},
    {"PopupMenu.ListIndex.Get()", kGetterNotYetBound},
    {"TabPanel.Value.Get()", kGetterNotYetBound},
};
static_assert(sizeof(kLibraryGetters) / sizeof(kLibraryGetters[0]) == 72,
              "the debugger knows the library's getters by these 72 rows");
static_assert(sizeof(GetterRow) == 8);

}  // namespace

void DebugGetterRegisterLibraryTable(GetterMap& map) noexcept {
  DebugGetterRegisterTable(map, kLibraryGetters, sizeof kLibraryGetters / sizeof kLibraryGetters[0]);
}
