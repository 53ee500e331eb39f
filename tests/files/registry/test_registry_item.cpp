// Registry items over a key of their own under HKCU, deleted after each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "files/blocks/byte_block.h"
#include "files/registry/registry_item.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {

// Each test works on a key named after the process and the test, so parallel runs don't meet.
// Items passed to Keep are owned by the fixture and released in TearDown; a test that releases one
// itself must first take it out of the list.
class RegistryItems : public LeakCheckedTest {
 protected:
  // The class reference keeps its name record for the process.
  static void SetUpTestSuite() { ByteBlockClassRef(); }
  void SetUp() override {
    LeakCheckedTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    sub_ = L"Software\\apprt-tests\\" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::wstring(info->name(), info->name() + std::strlen(info->name()));
    // Copying wide characters one by one into bytes is correct only because the key name is plain
    // ASCII.
    path_ = "HKCU\\" + std::string(sub_.begin(), sub_.end());
  }
  void TearDown() override {
    // Items are released before the tree is deleted so that their open keys don't outlive it. The
    // delete's result is ignored, since a test may never have created the key.
    for (RuntimeObject* item : made_) ObjectRelease(item);
    made_.clear();
    RegDeleteTreeW(HKEY_CURRENT_USER, sub_.c_str());
    LeakCheckedTest::TearDown();
  }
  // Null passes through unrecorded, so a navigation call can be wrapped directly and its result
  // checked afterwards.
  RuntimeObject* Keep(RuntimeObject* item) {
    if (item) made_.push_back(item);
    return item;
  }
  RuntimeObject* NewItem() {
    RuntimeObject* item = nullptr;
    ClassNewInstance(&RegistryItemDescriptor, &item);
    return Keep(item);
  }
  // The item is returned even when opening fails, which lets a test pass 0 for a missing key and
  // then look at the exception.
  RuntimeObject* Opened(int32_t create = 1) {
    RuntimeObject* item = NewItem();
    Str path(NewAscii(path_.c_str()));
    RegistryItemOpen(item, path.h(), create);
    return item;
  }
  std::wstring sub_;
  std::string path_;
  std::vector<RuntimeObject*> made_;
};

// The registry keeps fewer kinds than a variant has, so the type read back can differ from the one
// written: doubles return as text, booleans and colours as 32-bit numbers. The colour 0x00FF8000
// reads as 255 * 65536 + 128 * 256 = 16744448.
TEST_F(RegistryItems, ValuesRoundTripByKind) {
  RuntimeObject* item = Opened();
  ASSERT_NE(RegistryItemWrapper(item), nullptr);
  ByteBlock* block = ByteBlockNewZeroed(3);
  // The zero in the middle shows that the block is stored by its length and not cut like text.
  block->data[0] = 1, block->data[1] = 0, block->data[2] = 0xFE;
  struct Row {
    const char* name;
    VariantValue value;
    int32_t typeCode;       // of the value read back
    std::string text;       // its text form
    const char* why;
  } rows[] = {
      {"i32", VariantFromInt32(-7), kTypeInt32, "-7", "a 32-bit number"},
      {"i64", VariantFromInt64(int64_t(1) << 40), kTypeInt64, "1099511627776", "a 64-bit number"},
      {"dbl", VariantFromDouble(2.5), kTypeString, "2.5", "a double is written as its text"},
      {"str", VariantFromString(NewAscii("hello")), kTypeString, "hello", "text"},
      {"yes", VariantFromBoolean(1), kTypeInt32, "1", "true reads back as 32-bit 1"},
      {"clr", VariantFromKind16(0x00FF8000), kTypeInt32, "16744448", "a colour's word"},
  };
  // VariantFromString retained the record; drop the test's own reference.
  StringRelease(VariantStringPayload(rows[3].value));
  for (const Row& row : rows) {
    Str name(NewAscii(row.name));
    RegistryItemSetValue(item, name.h(), row.value);
    const VariantValue back = RegistryItemValue(item, name.h());
    EXPECT_EQ(VariantTypeCode(back, 0), row.typeCode) << row.why;
    EXPECT_EQ(Take(VariantToString(back)), row.text) << row.why;
    // Both the value read back and the row's own value hold references, so each is released once
    // per row.
    VariantRelease(back);
    VariantRelease(row.value);
  }

  Str bytesName(NewAscii("blk"));
  const VariantValue blockValue = VariantFromObject(&block->header);
  // The variant took its own reference, so the test's can go at once. The block lives on through
  // blockValue, which keeps the pointer comparison below meaningful.
  ObjectRelease(&block->header);
  RegistryItemSetValue(item, bytesName.h(), blockValue);
  const VariantValue back = RegistryItemValue(item, bytesName.h());
  RuntimeObject* object = VariantObjectOf(back);
  // The class is checked before the cast, since reading another object as a block would touch the
  // wrong memory.
  ASSERT_TRUE(object && ClassRefIsInstance(object, ByteBlockClassRef()));
  auto* copy = reinterpret_cast<ByteBlock*>(object);
  EXPECT_NE(copy, block) << "a new block";
  ASSERT_EQ(copy->size, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy->data), 3), std::string("\x01\x00\xFE", 3));
  VariantRelease(back);

  // An object of another class writes nothing and raises nothing.
  RaiseCapture raises;
  Str otherName(NewAscii("other"));
  // The item itself serves as the object of a wrong class; wrapping it adds a reference that the
  // last line gives back.
  RegistryItemSetValue(item, otherName.h(), VariantFromObject(item));
  VariantRelease(blockValue);
  EXPECT_EQ(raises.count(), 0u);
  // Six rows and the block make seven, so the rejected object left no value behind.
  EXPECT_EQ(RegistryItemValueCount(item), 7);
  EXPECT_EQ(RegistryItemValue(item, otherName.h()), 0u) << "missing values read as nil";
  ObjectRelease(item);  // the value's reference, taken by VariantFromObject
}

TEST_F(RegistryItems, DefaultValueAndIndexedAccess) {
  RuntimeObject* item = Opened();
  RegistryItemSetDefaultValue(item, VariantFromInt32(42));
  const VariantValue def = RegistryItemDefaultValue(item);
  EXPECT_EQ(VariantToInt32(def), 42);
  Str name(NewAscii("b"));
  RegistryItemSetValue(item, name.h(), VariantFromInt32(5));
  const int32_t count = RegistryItemValueCount(item);
  // The default value counts like a named one, which gives two with "b".
  ASSERT_EQ(count, 2);

  RaiseCapture raises;
  // Valid indexes run from 0 to count - 1, so the count itself is the first one out of range.
  // Reading there raises and gives nil, and writing at -1 raises as well.
  EXPECT_EQ(RegistryItemValueAt(item, count), 0u);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  raises.clear();
  RegistryItemSetValueAt(item, -1, VariantFromInt32(1));
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException");
  raises.clear();
  EXPECT_EQ(RegistryItemValueName(item, count), nullptr) << "unchecked: no name past the end";
  EXPECT_EQ(raises.count(), 0u);

  // The order in which values are listed is not assumed, so "b" is searched for by name, and the
  // flag makes the test fail if it never turns up.
  bool sawB = false;
  for (int32_t i = 0; i < count; ++i) {
    Str n(RegistryItemValueName(item, i));
    if (n.bytes() != "b") continue;
    sawB = true;
    const VariantValue v = RegistryItemValueAt(item, i);
    EXPECT_EQ(VariantToInt32(v), 5);
    EXPECT_EQ(RegistryItemValueTypeAt(item, i), 1);
    // Writing by index and reading by name shows that both reach the same value.
    RegistryItemSetValueAt(item, i, VariantFromInt32(6));
    EXPECT_EQ(VariantToInt32(RegistryItemValue(item, name.h())), 6);
  }
  EXPECT_TRUE(sawB);
}

// An item reached from another holds a key of its own, so the child, the one found again by index
// and the parent can be released in any order.
TEST_F(RegistryItems, NavigationGivesIndependentItems) {
  RuntimeObject* item = Opened();
  RaiseCapture raises;
  EXPECT_EQ(RegistryItemChildAt(item, 0), nullptr);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << "no subkeys yet";
  raises.clear();

  Str childName(NewAscii("kid"));
  RuntimeObject* child = Keep(RegistryItemCreateChild(item, childName.h()));
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->cls, item->cls) << "children have the receiver's class";
  EXPECT_EQ(RegistryItemSubKeyCount(item), 1);
  // The path is given with the root's full name even though the item was opened with the short
  // form HKCU.
  EXPECT_EQ(Take(RegistryItemPath(child)),
            "HKEY_CURRENT_USER\\" + std::string(sub_.begin(), sub_.end()) + "\\kid");

  RuntimeObject* again = Keep(RegistryItemChildAt(item, 0));
  RuntimeObject* parent = Keep(RegistryItemParent(child));
  ASSERT_TRUE(again && parent);
  EXPECT_EQ(Take(RegistryItemPath(parent)), Take(RegistryItemPath(item)));

  // Releasing one item leaves the others' keys open.
  made_.erase(std::find(made_.begin(), made_.end(), child));
  // The child has left the fixture's list by now; otherwise TearDown would release it a second
  // time.
  ObjectRelease(child);
  Str v(NewAscii("v"));
  RegistryItemSetValue(again, v.h(), VariantFromInt32(3));
  EXPECT_EQ(raises.count(), 0u);
  EXPECT_EQ(RegistryItemValueCount(again), 1);

  RuntimeObject* copy = NewItem();
  RegistryItemCopy(copy, again);
  EXPECT_EQ(RegistryItemValueCount(copy), 1);

  Str missing(NewAscii("nobody"));
  // Asking for a missing child raises and gives null, unlike removing a missing name further down.
  EXPECT_EQ(RegistryItemChild(item, missing.h()), nullptr);
  EXPECT_EQ(raises.lastClassName(), "RegistryFailureException");
  raises.clear();

  // One call removes either a value or a subkey by name, so both uses are tried here.
  RegistryItemRemove(again, v.h());  // a value
  EXPECT_EQ(RegistryItemValueCount(again), 0);
  RegistryItemRemove(item, childName.h());  // a subkey
  EXPECT_EQ(RegistryItemSubKeyCount(item), 0);
  RegistryItemRemove(item, missing.h());
  EXPECT_EQ(raises.count(), 0u) << "removing nothing raises nothing";
}

TEST_F(RegistryItems, BadPathsAndMissingKeys) {
  RaiseCapture raises;
  RuntimeObject* item = NewItem();
  // The three paths fail for different reasons: an unknown root, no text at all, and an empty
  // piece between two backslashes. None may leave the item with a wrapper.
  for (const char* path : {"HKXX\\Software", "", "HKCU\\Software\\\\double"}) {
    Str p(NewAscii(path));
    RegistryItemOpen(item, p.h(), 0);
    EXPECT_EQ(raises.lastClassName(), "RegistryFailureException") << path;
    EXPECT_EQ(RegistryItemWrapper(item), nullptr) << path;
    raises.clear();
  }
  Opened(0);  // not there and not created
  EXPECT_EQ(raises.lastClassName(), "RegistryFailureException");
  raises.clear();

  // The item exists but no open has succeeded, so the count is zero and the exception differs from
  // that of a failed open.
  EXPECT_EQ(RegistryItemValueCount(item), 0);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
  // Two checks are announced for the two reads below, one on the item without a key and one on a
  // null item. Both must still return zero.
  ExpectChecks(2);
  Str name(NewAscii("x"));
  EXPECT_EQ(RegistryItemValue(item, name.h()), 0u);
  EXPECT_EQ(RegistryItemValueTypeAt(nullptr, 0), 0);
}

}  // namespace
