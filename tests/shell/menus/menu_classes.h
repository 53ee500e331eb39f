// The menu item class as compiled applications bring it (its two events),
// a subclass with a copy constructor, and helpers that make named items.
#pragma once

#include "core/objects/class_descriptor.h"
#include "shell/menus/menu_item.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"

struct AppMenuClasses {
  RuntimeClassBuilder item{kMenuItemClassName};
  RuntimeClassBuilder custom{"MyItem", &item};
  static void CopyConstructor(RuntimeObject* made, RuntimeObject* source);
  static int copies;
  static RuntimeObject* lastSource;
  AppMenuClasses() {
    for (const char* name : kMenuItemEventNames) item.Event(name);
    custom.Method(kMenuItemConstructorName, reinterpret_cast<void*>(&CopyConstructor));
    ClassRegister(item.Build());
    RuntimeClass* c = custom.Build();
    // Letter case of the parameter text does not matter.
    c->methods[0].signature = "MYITEM COPY";
    ClassRegister(c);
    ClassDescriptorsLink();
  }
};
inline int AppMenuClasses::copies = 0;
inline RuntimeObject* AppMenuClasses::lastSource = nullptr;
inline void AppMenuClasses::CopyConstructor(RuntimeObject* made, RuntimeObject* source) {
  ++copies;
  lastSource = source;
  // As generated code would: copy the caption across.
  StringRecord* text = MenuItemTextGet(source, 0);
  MenuItemTextSet(made, 0, text);
  StringRelease(text);
}

inline AppMenuClasses& AppMenus() {
  static AppMenuClasses* classes = [] {
    auto* made = new AppMenuClasses();
    MenuItemClassRef();
    return made;
  }();
  return *classes;
}

// A new item (one reference) of the menu item class, or of the subclass,
// with a caption and a name.
inline RuntimeObject* NewMenuItem(const char* text, const char* name = nullptr,
                                  bool custom = false) {
  RuntimeObject* item = NewObject(custom ? AppMenus().custom.Build() : AppMenus().item.Build());
  StringRecord* t = NewAscii(text);
  MenuItemTextSet(item, 0, t);
  StringRelease(t);
  StringRecord* n = NewAscii(name ? name : text);
  MenuItemNameSet(item, 0, n);
  StringRelease(n);
  return item;
}

// Appends a new child and gives it back (not counted: the parent holds it).
inline RuntimeObject* AddChild(RuntimeObject* parent, const char* text, const char* name = nullptr) {
  RuntimeObject* child = NewMenuItem(text, name);
  MenuItemAppend(parent, child);
  ObjectRelease(child);
  return child;
}

// The captions of the item's children, joined with '|'.
inline std::string Captions(RuntimeObject* item) {
  std::string out;
  for (int32_t i = 0; i < MenuItemCount(item); ++i) {
    RuntimeObject* c = MenuItemAt(item, i);
    if (i) out += "|";
    out += BytesOf(NativeMenuItemText(c));
    ObjectRelease(c);
  }
  return out;
}
