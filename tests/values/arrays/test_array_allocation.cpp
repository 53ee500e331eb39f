// Lack of memory while an array changes its length: an insert that cannot
// grow the buffer leaves the array as it was (after OutOfMemoryException), a
// remove always removes (giving the freed room back needs no memory), and
// either way every reference is held once and the array takes the next
// insert.
#include <string>
#include <vector>

#include "tests/support/allocation_sweep.h"
#include "tests/values/arrays/array_support.h"

namespace {

using ArraySweep = AllocationSweepTest;

// The elements of a 1-dimensional string array as text ("-" for null).
std::vector<std::string> Texts(RuntimeArray* a) {
  std::vector<std::string> out;
  for (int32_t k = 0; k <= ArrayUBound(a); ++k) {
    StringRecord* s = static_cast<StringRecord**>(a->data)[k];
    out.push_back(s ? BytesOf(s) : "-");
  }
  return out;
}

// An array of `kind` (Int32 or String) holding "0", "1", ... (or 0, 1, ...),
// filled by appends so that it has the spare room appends leave.
RuntimeArray* Filled(int32_t kind, int32_t count) {
  RuntimeArray* a = ArrayNew(1, kind, -1);
  for (int32_t k = 0; k < count; ++k) {
    if (kind == kArrayKindString) {
      StringRecord* s = NewAscii(std::to_string(k).c_str());
      SlotInsert<StringRecord*>(a, k, s);
      StringRelease(s);
    } else {
      SlotInsert<uint32_t>(a, k, uint32_t(k));
    }
  }
  return a;
}

std::vector<std::string> Shown(RuntimeArray* a, int32_t kind) {
  if (kind == kArrayKindString) return Texts(a);
  std::vector<std::string> out;
  for (int32_t k = 0; k <= ArrayUBound(a); ++k)
    out.push_back(std::to_string(static_cast<int32_t*>(a->data)[k]));
  return out;
}

TEST_F(ArraySweep, InsertIsWholeOrNothing) {
  struct Row {
    int32_t count, index;
    const char* why;
  } rows[] = {
      {16, 16, "an append past the spare room grows the block where it lies"},
      {16, 3, "an insert past the spare room moves the elements to a new block"},
      {0, 0, "the first element"},
  };
  for (int32_t kind : {kArrayKindInt32, kArrayKindString}) {
    for (const Row& r : rows) {
      Sweep(r.why, [&](int32_t n) {
        ArrayPtr a(Filled(kind, r.count));
        const std::vector<std::string> before = Shown(a.get(), kind);
        std::vector<std::string> whole = before;
        whole.insert(whole.begin() + r.index, kind == kArrayKindString ? "new" : "77");
        StringRecord* value = NewAscii("new");
        RaiseCapture raised;
        {
          FailingAllocation fail(n);
          if (kind == kArrayKindString)
            SlotInsert<StringRecord*>(a.get(), r.index, value);
          else
            SlotInsert<uint32_t>(a.get(), r.index, 77);
        }
        const std::vector<std::string> after = Shown(a.get(), kind);
        if (raised.count()) {
          EXPECT_EQ(raised.lastClassName(), "OutOfMemoryException");
          EXPECT_EQ(after, before) << "a refused insert changes nothing";
        } else {
          EXPECT_EQ(after, whole);
        }
        EXPECT_EQ(value->count, raised.count() || kind != kArrayKindString ? 1 : 2);
        StringRelease(value);
        SlotInsert<uint32_t>(a.get(), 0, 0);  // still usable (a null string, or 0)
        EXPECT_EQ(ArrayUBound(a.get()), int32_t(after.size()));
      });
    }
  }
}

TEST_F(ArraySweep, RemoveAlwaysRemoves) {
  struct Row {
    int32_t count, index;
    const char* why;
  } rows[] = {
      {17, 5, "from the middle of a block with spare room"},
      {3, 2, "the last element"},
      {1, 0, "the only element: a zero-length buffer"},
  };
  for (int32_t kind : {kArrayKindInt32, kArrayKindString}) {
    for (const Row& r : rows) {
      int32_t failedRuns = 0;
      // The shrink is the one allocation: the first run refuses it, the
      // second makes it.
      const int32_t runs = Sweep(r.why, [&](int32_t n) {
        ArrayPtr a(Filled(kind, r.count));
        std::vector<std::string> whole = Shown(a.get(), kind);
        whole.erase(whole.begin() + r.index);
        RaiseCapture raised;
        {
          FailingAllocation fail(n);
          a->table->remove(a.get(), r.index);
          if (fail.Stop()) ++failedRuns;
        }
        EXPECT_EQ(raised.count(), 0u);
        EXPECT_EQ(Shown(a.get(), kind), whole);
        EXPECT_EQ(a->allocatedBytes, int32_t(whole.size() * 4));
        EXPECT_EQ(a->growthStep, 16);
        EXPECT_NE(a->data, nullptr);
        SlotInsert<uint32_t>(a.get(), int32_t(whole.size()), 0);
        EXPECT_EQ(ArrayUBound(a.get()), int32_t(whole.size()));
      });
      EXPECT_EQ(runs, 1) << r.why;
      EXPECT_EQ(failedRuns, 1) << r.why;
    }
  }
}

}  // namespace
