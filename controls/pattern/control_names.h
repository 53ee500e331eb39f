// Class and event names of the controls as compiled applications spell
// them (events are found by name, so these must match the compiler's class
// declarations).
#pragma once

//
// This table is the one list of the built-in control classes: the library's
// class references, the classes the demo and the benchmarks bring
// (tools/app_classes) and those the tests bring (tests/controls) all walk
// it, so a class added here is known everywhere at once.

// The control classes, in the table's order.
enum ControlClassId : int {
  kControlBase, kPaintedControl, kWindowHostControl, kPagedPanel, kTabPanel,
  kLineShape, kOvalShape, kRoundRect, kBevelRect, kTextMouse, kMouseArea,
  kCheckBox, kPushButton, kRadioButton, kItemList, kEditableItemList,
  kCheckBoxBinder, kRadioButtonBinder, kItemListBinder, kBoundedControl, kListBox, kMoviePlayer,
  kDataNavigator, kTextField,
  kControlClassCount
};
// The parent of a class without one (the control base, the binders).
inline constexpr int kNoParentClass = -1;

struct ControlClassNames {
  const char* name;
  int parent;  // the ControlClassId the application derives the class from, or kNoParentClass
  int eventCount;
  const char* events[24];
};

// Indexed by ControlClassId; a parent always stands before its subclasses.
inline constexpr ControlClassNames kControlClassNames[] = {
    // A third event of the control base is never raised by the library, so
    // it needs no name here (handlers are found by name).
    {"Control", kNoParentClass, 2, {"Open", "Close"}},
    {"Canvas", kControlBase, 10, {"Paint", "Activate", "Deactivate", "MouseDown", "MouseDrag",
                                  "MouseUp", "Notify", "DoubleClick", "GotFocus", "LostFocus"}},
    {"EmbeddedWindowControl", kPaintedControl, 0, {}},
    {"PagedPanel", kControlBase, 1, {"Change"}},
    // The tab panel raises its inherited Change through the paged panel's
    // own list.
    {"TabPanel", kPagedPanel, 5, {"GotFocus", "LostFocus", "MouseDown", "MouseDrag", "MouseUp"}},
    {"Line", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"Oval", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"RoundRectangle", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"Rectangle", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"TextItem", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"MouseTarget", kControlBase, 3, {"MouseDown", "MouseDrag", "MouseUp"}},
    {"CheckBox", kControlBase, 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"PushButton", kControlBase, 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"RadioButton", kControlBase, 5, {"Action", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"PopupMenu", kControlBase, 5, {"Change", "MouseDown", "MouseUp", "GotFocus", "LostFocus"}},
    {"ComboBox", kItemList, 2, {"TextChange", "TextCommit"}},
    {"CheckBoxTargetBind", kNoParentClass, 0, {}},
    {"RadioButtonTargetBind", kNoParentClass, 0, {}},
    {"ItemListObserve", kNoParentClass, 0, {}},
    // The bounded controls (those with a rectangle of their own), below the
    // control base; the wheel is theirs, as the mouse's other events are.
    {"BoundedControl", kControlBase, 12, {"MouseEnter", "MouseMove", "MouseExit", "KeyDown",
                                          "KeyUp", "MouseWheel", "DropObject", "DragEnter",
                                          "DragExit", "DragOver", "ConstructContextualMenu",
                                          "ContextualMenuAction"}},
    // The multi-column list box; its key-down event is the bounded
    // control's, which the list caches third among its handlers.
    {"ListBox", kBoundedControl, 23, {"SelectionChanged", "DoubleClick", "MenuItemsEnable",
                                      "RowExpand", "RowCollapse", "CellAction", "Sort",
                                      "TwoValue", "FocusReceived", "FocusLost",
                                      "CellBackgroundDraw", "CellTextDraw", "CellPress", "CellKey",
                                      "CellTextChanged", "CellEditFocus", "CellEditEnd",
                                      "MouseDown", "MouseDrag", "MouseUp", "RowsDropped",
                                      "HeadingPress", "RowCompare"}},
    {"MoviePlayer", kControlBase, 3, {"Play", "Stop", "Resized"}},
    {"DataControl", kControlBase, 9, {"NextPressed", "PreviousPressed", "FirstPressed",
                                      "LastPressed", "RowChanged", "ConfirmChange", "RowInserted",
                                      "RowUpdated", "RowDeleted"}},
    {"TextField", kBoundedControl, 8, {"GotFocus", "LostFocus", "Reserved3", "Reserved4",
                                       "SelChange", "TextChange", "EnableMenuItems",
                                       "MaskRejected"}},
};
static_assert(sizeof(kControlClassNames) / sizeof(kControlClassNames[0]) == kControlClassCount);

// True when every parent stands before its subclasses (walks that make the
// classes in table order rely on it).
constexpr bool ControlClassParentsComeFirst() {
  for (int i = 0; i < kControlClassCount; ++i)
    if (kControlClassNames[i].parent >= i) return false;
  return true;
}
static_assert(ControlClassParentsComeFirst());

// Event numbers (1-based in each class's list) that library code raises.
enum ControlBaseEvent : int { kControlEventOpen = 1, kControlEventClose = 2 };
enum PagedPanelEvent : int { kPagedPanelEventChange = 1 };
enum TabPanelEvent : int {
  kTabPanelEventGotFocus = 1, kTabPanelEventLostFocus = 2, kTabPanelEventMouseDown = 3,
  kTabPanelEventMouseDrag = 4, kTabPanelEventMouseUp = 5
};
enum ButtonEvent : int { kButtonEventAction = 1, kButtonEventMouseDown = 2, kButtonEventMouseUp = 3 };
enum PaintedEvent : int {
  kPaintedEventPaint = 1, kPaintedEventActivate = 2, kPaintedEventDeactivate = 3,
  kPaintedEventMouseDown = 4, kPaintedEventMouseDrag = 5, kPaintedEventMouseUp = 6,
  kPaintedEventNotify = 7, kPaintedEventDoubleClick = 8, kPaintedEventGotFocus = 9,
  kPaintedEventLostFocus = 10
};
// The shapes, the text-mouse and the mouse-area controls share these.
enum MouseControlEvent : int { kMouseEventDown = 1, kMouseEventDrag = 2, kMouseEventUp = 3 };
// The movie control's events, raised from its engine's notifications.
enum MovieEvent : int { kMovieEventPlay = 1, kMovieEventStop = 2, kMovieEventResized = 3 };
enum BoundedControlEvent : int {
  kBoundedEventMouseEnter = 1, kBoundedEventMouseMove, kBoundedEventMouseExit,
  kBoundedEventKeyDown, kBoundedEventKeyUp, kBoundedEventMouseWheel, kBoundedEventDropObject, kBoundedEventDragEnter,
  kBoundedEventDragExit, kBoundedEventDragOver, kBoundedEventContextualMenuConstruct,
  kBoundedEventContextualMenuAction
};
enum ListBoxEvent : int {
  kListEventSelectionChanged = 1, kListEventDoubleClick, kListEventMenuItemsEnable,
  kListEventRowExpand, kListEventRowCollapse, kListEventCellAction, kListEventSort,
  kListEventTwoValue, kListEventFocusReceived, kListEventFocusLost, kListEventCellBackgroundDraw,
  kListEventCellTextDraw, kListEventCellPress, kListEventCellKey, kListEventCellTextChanged,
  kListEventCellEditFocus, kListEventCellEditEnd, kListEventMouseDown, kListEventMouseDrag,
  kListEventMouseUp, kListEventRowsDropped, kListEventHeadingPress, kListEventRowCompare
};
enum TextEditEvent : int {
  kTextEditEventGotFocus = 1, kTextEditEventLostFocus, kTextEditEventReserved3,
  kTextEditEventReserved4, kTextEditEventSelChange, kTextEditEventTextChanged,
  kTextEditEventEnableMenuItems, kTextEditEventMaskRejected
};
