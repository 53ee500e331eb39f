// The property stream: typed big-endian values reach the setters of the
// object's class (and its ancestors'); bad streams stop cleanly, also right
// before an inaccessible page.
#include "shell/properties/property_stream.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// Byte streams are applied to an object whose class and base class carry a small property table,
// and recording setters append what they receive to g_calls. A stream is a run of entries: a name
// ended by a zero byte or a space, then a value whose size and form follow from the type letter in
// the matching table entry. Tests compare the recorded calls, in order, with the expected ones and
// count the failed checks that bad streams report. The last test places truncated streams directly
// before an inaccessible page, so that reading too far faults.
struct Call {
  std::string property;
  std::string value;  // the value as text, for comparing rows
};
std::vector<Call> g_calls;

// The user pointer registered with an entry is a text naming that entry, so a recorded call shows
// which entry was chosen and not just which property name was in the stream.
std::string UserName(void* user) { return static_cast<const char*>(user); }
void SetBool(RuntimeObject*, void* u, RtBool v) { g_calls.push_back({UserName(u), v ? "true" : "false"}); }
void SetInt(RuntimeObject*, void* u, int32_t v) { g_calls.push_back({UserName(u), std::to_string(v)}); }
void SetFloat(RuntimeObject*, void* u, float v) { g_calls.push_back({UserName(u), std::to_string(v)}); }
void SetDouble(RuntimeObject*, void* u, double v) { g_calls.push_back({UserName(u), std::to_string(v)}); }
void SetString(RuntimeObject*, void* u, StringRecord* v) {
  std::string text = v ? std::string(reinterpret_cast<const char*>(StringBytes(v)), v->length) : "";
  // A null string fails here, so an empty caption has to arrive as a real record marked UTF-8.
  EXPECT_TRUE(v && v->encoding == Encoding::UTF8);
  g_calls.push_back({UserName(u), "'" + text + "'"});
}

// Fills the readable view of an entry and copies its bytes into the form the class builder takes.
// Only the pointers are copied, so the texts must outlive the class; the callers pass string
// literals. A null setter makes a property that can't be set from a stream.
PropertyEntry Entry(const char* name, const char* type, const char* user, void* setter) {
  PropertyEntryView view{};
  view.name = name;
  view.typeText = type;
  view.userData = const_cast<char*>(user);
  view.setter = setter;
  PropertyEntry entry;
  std::memcpy(&entry, &view, sizeof entry);
  return entry;
}

class PropertyStreamTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_calls.clear();
    // Left exists only in the base class, so a value for it arrives only if the search goes on
    // from StreamChild to its ancestor.
    base_.Property(Entry("Left", "i", "base Left", reinterpret_cast<void*>(&SetInt)));
    // Twice and Shadow are each entered two times with different user texts. For Twice the later
    // entry must win, while for Shadow the later one has no setter and the search must fall back
    // to the earlier one.
    child_.Property(Entry("Visible", "b", "Visible", reinterpret_cast<void*>(&SetBool)))
        .Property(Entry("Colour", "c", "Colour", reinterpret_cast<void*>(&SetInt)))
        .Property(Entry("Width", "i", "Width", reinterpret_cast<void*>(&SetInt)))
        .Property(Entry("Size", "f", "Size", reinterpret_cast<void*>(&SetFloat)))
        .Property(Entry("Ratio", "d", "Ratio", reinterpret_cast<void*>(&SetDouble)))
        .Property(Entry("Caption", "s", "Caption", reinterpret_cast<void*>(&SetString)))
        .Property(Entry("Twice", "i", "Twice first", reinterpret_cast<void*>(&SetInt)))
        .Property(Entry("Twice", "i", "Twice later", reinterpret_cast<void*>(&SetInt)))
        .Property(Entry("Shadow", "i", "Shadow with setter", reinterpret_cast<void*>(&SetInt)))
        .Property(Entry("Shadow", "i", "Shadow without", nullptr))
        .Property(Entry("ReadOnly", "i", "ReadOnly", nullptr))
        .Property(Entry("Odd", "x", "Odd", reinterpret_cast<void*>(&SetInt)));
    object_ = NewObject(child_);
  }
  void TearDown() override {
    // The object goes before the base TearDown, which would otherwise find it still alive in its
    // leak check.
    ObjectRelease(object_);
    LeakCheckedTest::TearDown();
  }
  void Apply(const std::string& bytes) {
    StringRecord* stream = nullptr;
    // The length is passed explicitly because streams contain zero bytes.
    StringAssignFromBytes(&stream, bytes.data(), uint32_t(bytes.size()), Encoding::Unknown);
    PropertyStreamApply(object_, stream);
    StringRelease(stream);
  }
  RuntimeClassBuilder base_{"StreamBase"};
  RuntimeClassBuilder child_{"StreamChild", &base_};
  RuntimeObject* object_ = nullptr;
};

// Builds a string from byte values, zeros included; a plain literal turned into a std::string
// would end at its first zero. In the rows, the leading 0 usually ends the property name and is
// not part of the value: {0, 0x12, 0x34, 0x56} is the terminator and the three colour bytes
// 0x123456, or 1193046.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(char(b));
  return s;
}

TEST_F(PropertyStreamTest, ValuesReachTheirSetters) {
  struct Row {
    std::string stream;
    std::vector<std::string> expected;  // "property=value"
    size_t checks;
    const char* why;
  } const rows[] = {
      {"Visible" + B({0, 1}), {"Visible=true"}, 0, "b 01 is true"},
      {"Visible" + B({0, 0}), {"Visible=false"}, 0, "b 00 is false"},
      {"Colour" + B({0, 0x12, 0x34, 0x56}), {"Colour=1193046"}, 0, "c is 0x00RRGGBB"},
      {"Width" + B({0, 0xFF, 0xFF, 0xFF, 0xFE}), {"Width=-2"}, 0, "i is big-endian signed"},
      {"Size" + B({0, 0x3F, 0xC0, 0, 0}), {"Size=1.500000"}, 0, "f is a big-endian single"},
      {"Ratio" + B({0, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}), {"Ratio=3.141593"}, 0,
       "d is a big-endian double"},
      {"Caption" + B({0, 0, 0, 0, 0}), {"Caption=''"}, 0, "an empty string is the empty UTF-8 text"},
      {"Caption" + B({0, 0, 0, 0, 2}) + "hi" + "Width " + B({0, 0, 0, 7}),
       {"Caption='hi'", "Width=7"}, 0, "two entries; a space ends a name too"},
      {"Twice" + B({0, 0, 0, 0, 1}), {"Twice later=1"}, 0, "the later of two equal entries wins"},
      {"Shadow" + B({0, 0, 0, 0, 3}), {"Shadow with setter=3"}, 0,
       "an entry without a setter is passed over"},
      {"Left" + B({0, 0, 0, 0, 9}), {"base Left=9"}, 0, "an ancestor's property"},
      {"Width" + B({0, 0, 0, 0, 1}) + "Nope" + B({0, 1}) + "Visible" + B({0, 1}), {"Width=1"}, 1,
       "an unknown name stops the walk; earlier values stay"},
      {"ReadOnly" + B({0, 0, 0, 0, 1}) + "Visible" + B({0, 1}), {}, 1,
       "a name with no setter at all stops the walk"},
      {"Odd" + B({0}) + "Visible" + B({0, 1}), {}, 1, "an unknown type letter stops the walk"},
      {"Width" + B({0, 0, 0}), {}, 1, "a truncated integer"},
      {"Caption" + B({0, 0x7F, 0xFF, 0xFF, 0xFF}) + "abc", {}, 1,
       "a string length past the end is refused"},
      {"Caption" + B({0, 0xFF, 0xFF, 0xFF, 0xFF}) + "abc", {}, 1,
       "a length that would wrap the sum is refused"},
      {"Visible", {}, 1, "a name at the very end has no value"},
  };
  for (const Row& row : rows) {
    g_calls.clear();
    // The check count runs on from row to row, so the difference gives the failures of this stream
    // alone.
    const size_t before = CheckCount();
    Apply(row.stream);
    std::vector<std::string> got;
    // Joining name and value lets one vector comparison cover the number of calls, their order and
    // their values, including the values delivered before a walk stopped.
    for (const Call& c : g_calls) got.push_back(c.property + "=" + c.value);
    EXPECT_EQ(got, row.expected) << row.why;
    EXPECT_EQ(CheckCount() - before, row.checks) << row.why;
    ExpectChecks(row.checks);
  }
}

TEST_F(PropertyStreamTest, NullAndEmptyDoNothing) {
  PropertyStreamApply(nullptr, nullptr);
  PropertyStreamApply(object_, nullptr);
  Apply("");
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(PropertyStreamTest, TruncatedStreamsBeforeAGuardPageDoNotFault) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const DWORD page = info.dwPageSize;
  // Two pages are taken and the second is made inaccessible below, so a read of even one byte past
  // the first page faults.
  auto* block = static_cast<uint8_t*>(VirtualAlloc(nullptr, page * 2, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
  // In turn: a string length of 9 with 3 bytes left, a length field cut to 2 of its 4 bytes, a
  // double with 3 of its 8 bytes, and a name with no terminator.
  const std::string streams[] = {
      "Caption" + B({0, 0, 0, 0, 9}) + "abc",
      "Caption" + B({0, 0, 0}),
      "Ratio" + B({0, 1, 2, 3}),
      "Width",
  };
  for (const std::string& bytes : streams) {
    // The stream's last byte is the last byte before the guard page; the
    // record is hand-made so that nothing follows the bytes.
    uint8_t* text = block + page - bytes.size();
    std::memcpy(text, bytes.data(), bytes.size());
    StringRecord record{};
    // The record lives on the stack and its text in the page block, so neither may be freed by a
    // release; a count this large keeps it from reaching zero.
    record.count = 0x40000000;
    // The text starts one byte after the buffer pointer. That extra byte lies inside the readable
    // page, since the streams are far shorter than a page.
    record.buffer = text - 1;
    record.length = uint32_t(bytes.size());
    record.encoding = Encoding::Unknown;
    PropertyStreamApply(object_, &record);
    ExpectChecks(1);
  }
  EXPECT_TRUE(g_calls.empty());
  // MEM_RELEASE requires a size of 0 and frees both pages together.
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace
