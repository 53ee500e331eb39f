// A few file, stream, resource and timer entry points called by name on the
// built library, as compiled code calls them.
#include <windows.h>

#include <cstring>
#include <string>

#include "core/image/resource_table.h"
#include "tests/support/dll_fixture.h"
#include "tests/support/harness.h"

namespace {
// Looks up functions by their exported names in the built library and calls them through function
// types written out here. Those types must match the library's own, since the compiler cannot
// compare them. Make and TakeText build and release the text records with the library's functions,
// so that a record is freed by the side that allocated it.
class FileExportsTest : public DllFixture {
 protected:
  // A record made by the library's own allocator.
  StringRecord* Make(const std::string& text) {
    auto allocate = Get<StringRecord* (*)(uint32_t)>("StringRecordAllocate");
    // The length is in bytes and the copy does not stop at a zero byte, so texts with zeros inside
    // arrive whole.
    StringRecord* r = allocate(uint32_t(text.size()));
    memcpy(StringBytes(r), text.data(), text.size());
    // Allocation is given just a length, so the encoding has to be filled in by hand.
    r->encoding = 0x08000100;
    return r;
  }
  std::string TakeText(StringRecord* r) {
    // Copied out before the release, after which the record may be gone. Null reads as the empty
    // text.
    std::string s = r ? std::string(reinterpret_cast<char*>(StringBytes(r)), r->length) : "";
    Get<void (*)(StringRecord*)>("StringRelease")(r);
    return s;
  }
};

TEST_F(FileExportsTest, PathAndURLEntryPoints) {
  auto join = Get<StringRecord** (*)(StringRecord**, StringRecord*, StringRecord*, uint8_t)>("NativePathJoin");
  StringRecord* out = nullptr;
  // The last part of the first path is replaced, so the new name lands next to old.txt. Both texts
  // are handed over and not released here.
  EXPECT_EQ(join(&out, Make("C:\\dir\\old.txt"), Make("new.txt"), 0), &out) << "returns the out holder";
  EXPECT_EQ(TakeText(out), "C:\\dir\\new.txt");
  auto toNative = Get<StringRecord** (*)(StringRecord**, uint8_t, StringRecord*)>("URLPathToNativePath");
  // %20 turns into a space and the slashes into the separator passed in. The holder can be used
  // again because TakeText has released its record.
  toNative(&out, '\\', Make("file:///C:/a%20b"));
  EXPECT_EQ(TakeText(out), "C:\\a b");
  auto blob = Get<int32_t (*)(StringRecord*)>("SaveInfoBlobTest");
  // Compared as a 32-bit value, so stray upper bits beside a one-byte true would fail.
  EXPECT_EQ(blob(Make(std::string("\x00\xF1\xD1\x73x", 5))), 1) << "a full-word true";
  EXPECT_EQ(blob(Make("abcd")), 0);
}

TEST_F(FileExportsTest, StreamResourceAndObjectEntryPoints) {
  auto fromHandle = Get<void* (*)(intptr_t, int32_t)>("HandleStreamFromHandle");
  EXPECT_EQ(fromHandle(1, 4), nullptr);
  auto fromText = Get<void* (*)(int32_t, StringRecord*)>("ItemObjectFromText");
  EXPECT_EQ(fromText(2, Make("C:\\x")), nullptr);
  static const char kName[] = "Main";
  // Starts without storage, so the first grow has to allocate the items that are freed below.
  ResourceTable table = {0, nullptr, 0, 0};
  // The record holds the address of the name, so the characters must stay in place while the table
  // is in use. The 9 is the size read back after the lookup.
  ResourceRecord r = {ResourceType::NamedText, uintptr_t(kName), nullptr, 9, 90};
  auto grow = Get<int32_t (*)(ResourceTable*, const ResourceRecord*)>("ResourceArrayGrow");
  ASSERT_EQ(grow(&table, &r), 1);
  auto byName = Get<ResourceRecord* (*)(ResourceRecord*, ResourceTable*, uint32_t, const char*)>("ResourceFindByName");
  ResourceRecord found;
  EXPECT_EQ(byName(&found, &table, ResourceType::NamedText, "Main"), &found);
  EXPECT_EQ(found.size, 9u);
  free(table.items);  // one C run-time heap for the library and the program
  auto start = Get<uint32_t (*)(void (*)(uint32_t), int32_t, int32_t)>("NativeTimerStart");
  // A timer without a callback is refused, with 0 in place of an id.
  EXPECT_EQ(start(nullptr, 10, 0), 0u);
}
}  // namespace
