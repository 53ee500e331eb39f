// Every built-in function reaches the library's own code: each slot is
// found by its declaration and called once with arguments made from that
// declaration, the way a plug-in would call it.
// test-alone: one slot puts text on the clipboard, which is one per session
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"
#include "files/blocks/byte_block.h"
#include "files/items/file_item_object.h"
#include "files/items/item_stream_objects.h"
#include "files/items/temporary_item.h"
#include "graphics/objects/picture_object.h"
#include "plugins/declarations/declaration.h"
#include "plugins/lookup/function_lookup.h"
#include "shell/platform/platform_hooks.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"
#include "text/dates/date_text.h"
#include "values/arrays/string_entries.h"
#include "values/text/text_array_entries.h"
#include "values/variants/variant.h"

namespace {

// A call's argument words: passed by value, the structure lands on the
// stack word for word, so any C-convention function reads its arguments
// from the front of it and the caller pops the rest.
struct Words {
  uint32_t w[16];
};
using WordCall = uint64_t (*)(Words);
using FloatCall = double (*)(Words);

std::string Text(StringRecord* record) {
  return record ? std::string(reinterpret_cast<const char*>(StringBytes(record)),
                              StringByteLength(record))
                : std::string();
}

int32_t QuietMessageBox(void*, const char16_t*, const char16_t*, uint32_t) { return IDOK; }
intptr_t QuietLaunch(void*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                     int32_t) {
  return 33;
}
int32_t NoFileChosen(void*, int32_t) { return 0; }
int32_t NoFolderChosen(void*, char16_t*) { return 0; }

// What the calls are given, made once and ended after the calls.
struct Arguments {
  StringRecord* string = NewAscii("1");
  TextRecord* text = NewText("1");
  RuntimeObject* item = TemporaryFileItemNew();
  RuntimeObject* outputItem = TemporaryFileItemNew();
  RuntimeObject* date = DateFromComponents(2001, 2, 3, 4, 5, 6);
  RuntimeObject* input = item ? ItemObjectOpenTextInput(item) : nullptr;
  RuntimeObject* output = outputItem ? ItemObjectCreateTextOutput(outputItem) : nullptr;
  RuntimeObject* binary = item ? ItemObjectOpenBinary(item, 1) : nullptr;
  ByteBlock* block = ByteBlockNewZeroed(4);
  RuntimeObject* picture = PictureNew(2, 2, 32);
  RuntimeArray* strings = nullptr;
  RuntimeArray* texts = nullptr;
  VariantValue variant = VariantFromInt32(1);
  Arguments() {
    StringRecord* separator = NewAscii(" ");
    StringRecord* joined = NewAscii("a b");
    strings = StringSplitToArrayEntry(joined, separator);
    StringRelease(joined);
    StringRelease(separator);
    texts = TextCharacters(text);
  }
  ~Arguments() {
    for (RuntimeObject* o : {input, output, binary, date, picture}) ObjectRelease(o);
    for (RuntimeObject* o : {item, outputItem})
      if (o) {
        ItemObjectDelete(o);
        ObjectRelease(o);
      }
    ObjectRelease(reinterpret_cast<RuntimeObject*>(block));
    ObjectRelease(reinterpret_cast<RuntimeObject*>(strings));
    ObjectRelease(reinterpret_cast<RuntimeObject*>(texts));
    VariantRelease(variant);
    TextRelease(text);
    StringRelease(string);
  }
};

bool Is(StringRecord* type, const char* name) { return Text(type) == name; }

// Lays out one parameter's words; false when the type is not one a slot
// should have.
bool Push(const ParameterDescriptor& p, Arguments& a, Words& words, int& n, void* byRefSlot) {
  auto word = [&](uint32_t w) { words.w[n++] = w; };
  auto pointer = [&](const void* v) { word(uint32_t(reinterpret_cast<uintptr_t>(v))); };
  if (p.byReference) {
    pointer(byRefSlot);
  } else if (p.modifierM2) {
    pointer(nullptr);  // no further values
  } else if (p.isArray) {
    pointer(Is(p.typeName, "Text") ? a.texts : a.strings);
  } else if (Is(p.typeName, "Double")) {
    double v = 1.0;
    uint32_t halves[2];
    std::memcpy(halves, &v, 8);
    word(halves[0]);
    word(halves[1]);
  } else if (Is(p.typeName, "Single")) {
    float v = 1.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    word(bits);
  } else if (Is(p.typeName, "Int64") || Is(p.typeName, "UInt64")) {
    word(1);
    word(0);
  } else if (Is(p.typeName, "Int32") || Is(p.typeName, "Integer") || Is(p.typeName, "UInt32") ||
             Is(p.typeName, "Boolean")) {
    word(Text(p.name) == "depth" ? 32 : 1);
  } else if (Is(p.typeName, "Color")) {
    word(0x00336699);
  } else if (Is(p.typeName, "String")) {
    pointer(a.string);
  } else if (Is(p.typeName, "Text")) {
    pointer(a.text);
  } else if (Is(p.typeName, "Variant")) {
    word(a.variant);
  } else if (Is(p.typeName, "Date")) {
    pointer(a.date);
  } else if (Is(p.typeName, "FolderItem")) {
    pointer(a.item);
  } else if (Is(p.typeName, "TextInputStream")) {
    pointer(a.input);
  } else if (Is(p.typeName, "TextOutputStream")) {
    pointer(a.output);
  } else if (Is(p.typeName, "BinaryStream")) {
    pointer(a.binary);
  } else if (Is(p.typeName, "MemoryBlock")) {
    pointer(a.block);
  } else if (Is(p.typeName, "Picture")) {
    pointer(a.picture);
  } else {
    ADD_FAILURE() << "no argument for type " << Text(p.typeName);
    return false;
  }
  return true;
}

bool IsScalar(StringRecord* type) {
  for (const char* name : {"Int32", "Integer", "UInt32", "Int64", "UInt64", "Boolean", "Color",
                           "Double", "Single", "Variant"})
    if (Is(type, name)) return true;
  return false;
}

// Ends what a call gave back: strings, texts, objects and arrays carry a
// reference for the caller.
void Release(StringRecord* type, bool isArray, uint32_t word) {
  if (!type || !word) return;
  if (isArray)
    ObjectRelease(reinterpret_cast<RuntimeObject*>(uintptr_t(word)));
  else if (Is(type, "String"))
    StringRelease(reinterpret_cast<StringRecord*>(uintptr_t(word)));
  else if (Is(type, "Text"))
    TextRelease(reinterpret_cast<TextRecord*>(uintptr_t(word)));
  else if (!IsScalar(type))
    ObjectRelease(reinterpret_cast<RuntimeObject*>(uintptr_t(word)));
}

// Calls every slot once with arguments made from its declaration.
void CallEverySlot() {
  PlatformHooks quiet{};
  quiet.messageBox = &QuietMessageBox;
  quiet.shellExecute = &QuietLaunch;
  quiet.fileDialog = &NoFileChosen;
  quiet.folderDialog = &NoFolderChosen;
  const PlatformHooks saved = PlatformHooksSet(quiet);
  // Quitting would end the test's own run time; it is found, not called.
  const std::vector<std::string> notCalled = {"Quit"};
  {
    Arguments arguments;
    ASSERT_NE(arguments.item, nullptr);
    RaiseCapture raises;
    for (int32_t i = 0; i < kBuiltinFunctionCount; ++i) {
      const char* declaration = BuiltinFunctionTable()[i].declaration;
      SCOPED_TRACE(declaration);
      void* function = BuiltinFunctionByDeclaration(declaration);
      ASSERT_NE(function, nullptr);
      ASSERT_NE(function, reinterpret_cast<void*>(&PluginFunctionNotAvailable));
      ParsedDeclaration d;
      ParsedDeclarationInit(&d);
      ASSERT_TRUE(PluginDeclarationParse(
          &d, StringMake(declaration, uint32_t(std::strlen(declaration)), Encoding::ASCII)));
      bool call = true;
      for (const std::string& name : notCalled) call = call && Text(d.name) != name;
      Words words{};
      int n = 0;
      uint32_t byRef[8] = {};
      bool laidOut = true;
      for (uint32_t k = 0; laidOut && k < d.parameters.count; ++k)
        laidOut = Push(*ParameterArrayAt(&d.parameters, k), arguments, words, n, &byRef[k]);
      if (call && laidOut) {
        if (d.resultType && (Is(d.resultType, "Double") || Is(d.resultType, "Single")))
          reinterpret_cast<FloatCall>(function)(words);
        else
          Release(d.resultType, d.resultIsArray,
                  uint32_t(reinterpret_cast<WordCall>(function)(words)));
      }
      for (uint32_t k = 0; k < d.parameters.count; ++k) {
        const ParameterDescriptor& p = *ParameterArrayAt(&d.parameters, k);
        if (p.byReference) Release(p.typeName, p.isArray, byRef[k]);
      }
      ParsedDeclarationRelease(&d);
    }
  }
  PlatformHooksSet(saved);
}

class BuiltinFunctions : public LeakCheckedTest {
 protected:
  // The first calls make the caches and the process's single objects
  // (the system object, the message catalogue); the checked run is the
  // second.
  static void SetUpTestSuite() {
    const size_t checks = CheckCount();
    CallEverySlot();
    for (size_t k = checks; k < CheckCount(); ++k)
      EXPECT_EQ(CheckCapture::Instance().reports[k].message.find("does not offer"),
                std::string::npos)
          << CheckCapture::Instance().reports[k].message;
  }
};

TEST_F(BuiltinFunctions, EverySlotReachesTheLibrarysOwnCodeAndKeepsNothing) {
  const size_t checks = CheckCount();
  CallEverySlot();
  for (size_t k = checks; k < CheckCount(); ++k)
    EXPECT_EQ(CheckCapture::Instance().reports[k].message.find("does not offer"), std::string::npos)
        << CheckCapture::Instance().reports[k].message;
  ExpectChecks(CheckCount() - checks);
}

}  // namespace
