// Class and event names of the controls as compiled applications spell
// them (events are found by name, so these must match the compiler's class
// declarations).
#pragma once

struct ControlClassNames {
  const char* name;
  int eventCount;
  const char* events[12];
};

// Indexed by ControlClassId (user_control.h).
inline constexpr ControlClassNames kControlClassNames[] = {
    // A third event of the control base is never raised by the library, so
    // it needs no name here (handlers are found by name).
    {"Control", 2, {"Open", "Close"}},
    {"Canvas", 10, {"Paint", "Activate", "Deactivate", "MouseDown", "MouseDrag", "MouseUp",
                    "Notify", "DoubleClick", "GotFocus", "LostFocus"}},
    {"EmbeddedWindowControl", 0, {}},
    {"TabPanel", 5, {"Change", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"PagePanel", 1, {"Change"}},
    {"Line", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"Oval", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"RoundRectangle", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"Rectangle", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"TextItem", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"MouseTarget", 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"CheckBox", 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"PushButton", 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"RadioButton", 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"PopupMenu", 5, {"Change", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"ComboBox", 2, {"TextChanged", "KeyDown"}},
    {"CheckBoxTargetBind", 0, {}},
    {"RadioButtonTargetBind", 0, {}},
    {"ItemListObserve", 0, {}},
    // The bounded controls (those with a rectangle of their own), below the
    // control base; the wheel is theirs, as the mouse's other events are.
    {"BoundedControl", 12, {"MouseEnter", "MouseMove", "MouseExit", "KeyDown", "KeyUp",
                            "MouseWheel", "DropObject", "DragEnter", "DragExit", "DragOver",
                            "ConstructContextualMenu", "ContextualMenuAction"}},
};

// Event numbers (1-based in each class's list) that library code raises.
enum ControlBaseEvent : int { kControlEventOpen = 1, kControlEventClose = 2 };
enum ButtonEvent : int { kButtonEventAction = 1, kButtonEventMouseDown = 2, kButtonEventMouseUp = 3 };
enum PaintedEvent : int {
  kPaintedEventPaint = 1, kPaintedEventActivate = 2, kPaintedEventDeactivate = 3,
  kPaintedEventMouseDown = 4, kPaintedEventMouseDrag = 5, kPaintedEventMouseUp = 6,
  kPaintedEventNotify = 7, kPaintedEventDoubleClick = 8, kPaintedEventGotFocus = 9,
  kPaintedEventLostFocus = 10
};
// The shapes, the text-mouse and the mouse-area controls share these.
enum MouseControlEvent : int { kMouseEventDown = 1, kMouseEventDrag = 2, kMouseEventUp = 3 };
enum BoundedControlEvent : int {
  kBoundedEventMouseEnter = 1, kBoundedEventMouseMove, kBoundedEventMouseExit,
  kBoundedEventKeyDown, kBoundedEventKeyUp, kBoundedEventMouseWheel, kBoundedEventDropObject, kBoundedEventDragEnter,
  kBoundedEventDragExit, kBoundedEventDragOver, kBoundedEventContextualMenuConstruct,
  kBoundedEventContextualMenuAction
};
