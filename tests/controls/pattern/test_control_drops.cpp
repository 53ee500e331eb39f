// Drops onto controls, through the window's own OLE drop target: a drag
// over the topmost control that accepts a type the package carries reaches
// that control's drag events (enter, over relative to it, exit when the
// drag moves on or leaves) and its drop; elsewhere the window's events get
// it; a control's refusal refuses the drop.
#include <windows.h>
#include <ole2.h>

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "shell/drag/drag_data.h"
#include "shell/drag/drag_package.h"
#include "shell/drag/drop_forward.h"
#include "tests/controls/control_classes.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/drag_class.h"
#include "tests/support/harness.h"

namespace {

std::string g_log;
std::string g_refuse;  // the control whose drag-over handler refuses
RuntimeObject* g_closeInEnter = nullptr;  // a window a drag enter closes

std::string NameOf(RuntimeObject* c) { return BytesOf(UserControlOf(c)->name); }
std::string At(int32_t x, int32_t y) {
  return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

int32_t Enter(RuntimeObject* c, RuntimeObject*, int32_t) {
  g_log += NameOf(c) + ".enter ";
  if (RuntimeObject* w = g_closeInEnter) {
    g_closeInEnter = nullptr;
    WindowClose(w, 0);
  }
  return 0;
}
int32_t Over(RuntimeObject* c, int32_t x, int32_t y, RuntimeObject*, int32_t) {
  g_log += NameOf(c) + ".over" + At(x, y) + " ";
  return NameOf(c) == g_refuse ? 1 : 0;
}
int32_t Exit(RuntimeObject* c, RuntimeObject*, int32_t) {
  g_log += NameOf(c) + ".exit ";
  return 0;
}
int32_t Drop(RuntimeObject* c, RuntimeObject* package, int32_t action) {
  StringRecord* text = DragTextGet(package);
  g_log += NameOf(c) + ".drop(" + BytesOf(text) + "," + std::to_string(action) + ") ";
  StringRelease(text);
  return 0;
}
int32_t WindowEnter(RuntimeObject*, RuntimeObject*, int32_t) {
  g_log += "window.enter ";
  return 0;
}
int32_t WindowOver(RuntimeObject*, int32_t x, int32_t y, RuntimeObject*, int32_t) {
  g_log += "window.over" + At(x, y) + " ";
  return 0;
}
int32_t WindowExit(RuntimeObject*, RuntimeObject*, int32_t) {
  g_log += "window.exit ";
  return 0;
}
int32_t WindowDrop(RuntimeObject*, RuntimeObject*, int32_t) {
  g_log += "window.drop ";
  return 0;
}

// The window: "texts" (10,10)-(110,110) holding "inner" (30,30)-(60,60),
// both taking text; "pictures" (150,10)-(250,110) taking pictures; "raws"
// (10,150)-(110,190) taking raw data of type 'abcd'; "files" over all of
// "raws" taking any file. The package carries text "hi" and 'abcd' data.
class ControlDropsTest : public ControlWindowTest {
 protected:
  void SetUp() override {
    AppDragClass();
    DragPackageClassRef();
    g_log.clear();
    g_refuse.clear();
    g_closeInEnter = nullptr;
    ControlWindowTest::SetUp();
    SetWindowHandler(window_, kWindowEventDragEnter, (void*)&WindowEnter);
    SetWindowHandler(window_, kWindowEventDragOver, (void*)&WindowOver);
    SetWindowHandler(window_, kWindowEventDragExit, (void*)&WindowExit);
    SetWindowHandler(window_, kWindowEventDropObject, (void*)&WindowDrop);
    RuntimeObject* texts = Add("texts", 10, 10, 100, 100);
    RuntimeObject* inner = Add("inner", 30, 30, 30, 30, texts);
    RuntimeObject* pictures = Add("pictures", 150, 10, 100, 100);
    RuntimeObject* raws = Add("raws", 10, 150, 100, 40);
    RuntimeObject* files = Add("files", 10, 150, 100, 40);
    WindowCreateView(window_);
    view_ = WindowViewOf(window_);
    ASSERT_NE(view_, nullptr);
    ControlAcceptTextDrop(texts);
    ControlAcceptTextDrop(inner);
    ControlAcceptPictureDrop(pictures);
    ControlAcceptRawDataDrop(raws, 0x61626364);  // 'abcd'
    ControlAcceptFileDrop(files, nullptr);

    package_ = NewObject(AppDragClass());
    StringRecord* text = NewAscii("hi");
    DragTextSet(package_, 0, text);
    StringRelease(text);
    StringRecord* type = NewAscii("abcd");
    StringRecord* value = NewAscii("x");
    DragRawDataSet(package_, type, value);
    StringRelease(value);
    StringRelease(type);
    data_ = static_cast<IDataObject*>(DragDataObjectCreate(package_));
    ASSERT_NE(data_, nullptr);
    target_ = static_cast<IDropTarget*>(DropTargetOf(view_));
    ASSERT_NE(target_, nullptr);
  }
  void TearDown() override {
    if (data_) data_->Release();
    ObjectRelease(package_);
    ControlWindowTest::TearDown();
  }
  RuntimeObject* Add(const char* name, int32_t left, int32_t top, int32_t width, int32_t height,
                     RuntimeObject* parent = nullptr) {
    RuntimeObject* c = NewTestControl(AppControls().bounded, name, left, top, width, height);
    UserControlOf(c)->parent = parent;
    SetControlHandler(c, kBoundedControl, kBoundedEventDragEnter, (void*)&Enter);
    SetControlHandler(c, kBoundedControl, kBoundedEventDragOver, (void*)&Over);
    SetControlHandler(c, kBoundedControl, kBoundedEventDragExit, (void*)&Exit);
    SetControlHandler(c, kBoundedControl, kBoundedEventDropObject, (void*)&Drop);
    return Insert(c);
  }
  POINTL Screen(int32_t x, int32_t y) {
    POINT p{x, y};
    ClientToScreen(view_->Handle(), &p);
    return {p.x, p.y};
  }
  // Enters at the first point, moves over the others; the effect of the
  // last move.
  DWORD DragThrough(std::initializer_list<POINT> points) {
    DWORD effect = 0;
    bool first = true;
    for (const POINT& p : points) {
      effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
      if (first)
        target_->DragEnter(data_, 0, Screen(p.x, p.y), &effect);
      else
        target_->DragOver(0, Screen(p.x, p.y), &effect);
      first = false;
    }
    return effect;
  }
  DWORD DropAt(int32_t x, int32_t y) {
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    target_->Drop(data_, 0, Screen(x, y), &effect);
    return effect;
  }
  UserWindowView* view_ = nullptr;
  RuntimeObject* package_ = nullptr;
  IDataObject* data_ = nullptr;
  IDropTarget* target_ = nullptr;
};

TEST_F(ControlDropsTest, TheDragFollowsTheTopmostAcceptingControlAndTheWindowGetsTheRest) {
  EXPECT_EQ(DragThrough({{20, 20}, {40, 45}, {200, 50}, {20, 160}}), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(g_log,
            "window.enter texts.enter texts.over(10,10) "
            "texts.exit inner.enter inner.over(10,15) "
            "inner.exit window.over(200,50) "
            "raws.enter raws.over(10,10) ")
      << "the nested one over its container; pictures takes none of the package; the file "
         "control over raws takes none either";
  g_log.clear();
  EXPECT_EQ(DropAt(20, 160), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(g_log, "raws.drop(hi," + std::to_string(DROPEFFECT_MOVE) + ") ")
      << "the control of the last drag over, with the package readable";
}

TEST_F(ControlDropsTest, LeavingExitsTheControlThenTheWindowAndARefusalRefusesTheDrop) {
  DragThrough({{40, 40}});
  g_log.clear();
  target_->DragLeave();
  EXPECT_EQ(g_log, "inner.exit window.exit ");

  g_refuse = "inner";
  g_log.clear();
  EXPECT_EQ(DragThrough({{40, 40}}), DWORD(DROPEFFECT_NONE)) << "the control refused";
  EXPECT_EQ(DropAt(40, 40), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(g_log, "window.enter inner.enter inner.over(10,10) ") << "no drop anywhere";

  // The next drag starts afresh: no exit for the refused one.
  g_refuse.clear();
  g_log.clear();
  DragThrough({{200, 50}});
  EXPECT_EQ(DropAt(200, 50), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(g_log, "window.enter window.over(200,50) window.drop ");

  // A control's drag enter that closes the window: the drag ends there.
  target_->AddRef();  // as OLE holds it
  g_closeInEnter = window_;
  g_log.clear();
  EXPECT_EQ(DragThrough({{40, 40}, {45, 45}}), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(DropAt(45, 45), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(g_log, "window.enter inner.enter ");
  EXPECT_EQ(WindowViewOf(window_), nullptr);
  target_->Release();
}

TEST_F(ControlDropsTest, AControlsOwnWindowForwardsDragsToItsViewAndForgetsItsTargetWhenItGoes) {
  RuntimeObject* texts = nullptr;
  for (RuntimeObject* c : controls_)
    if (UserControlOf(c)->bounds.left == 10 && UserControlOf(c)->bounds.top == 10) texts = c;
  ASSERT_NE(texts, nullptr);
  HWND own = static_cast<HWND>(UserControlOf(texts)->peer->WindowViewHandleGet());
  ASSERT_NE(own, nullptr);
  ASSERT_NE(own, view_->Handle()) << "the control has a window of its own";
  auto* forward = static_cast<IDropTarget*>(DropForwardTargetOf(own));
  ASSERT_NE(forward, nullptr) << "OLE asks the window under the pointer: it has a target";
  EXPECT_EQ(DropForwardTargetOf(view_->Handle()), nullptr) << "the view has its own kind";

  // OLE hands the forwarder screen points, as it would the view's target.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(forward->DragEnter(data_, 0, Screen(20, 25), &effect), S_OK);
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(forward->DragOver(0, Screen(20, 25), &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
  effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  ASSERT_EQ(forward->Drop(data_, 0, Screen(20, 25), &effect), S_OK);
  EXPECT_EQ(effect, DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(g_log, "window.enter texts.enter texts.over(10,15) texts.over(10,15) texts.drop(hi," +
                       std::to_string(DROPEFFECT_MOVE) + ") ");

  // A drag that leaves through the control's window ends at the view too.
  g_log.clear();
  effect = DROPEFFECT_COPY;
  forward->DragEnter(data_, 0, Screen(20, 25), &effect);
  forward->DragLeave();
  EXPECT_EQ(g_log, "window.enter texts.enter texts.over(10,15) texts.exit window.exit ");

  WindowClose(window_, 1);
  EXPECT_EQ(DropForwardTargetOf(own), nullptr) << "revoked while its window still existed";
}

}  // namespace
