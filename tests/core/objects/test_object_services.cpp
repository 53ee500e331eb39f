// Object services by the object first: event-slot calls with 64-bit
// results and private data by class.
#include "core/objects/object_services.h"

#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/runtime_class_builder.h"

namespace {

// Calls event slots by index on an object whose class is built inside the test, then asks for
// private data where there is none. Misuse is expected to give 0 or null together with a counted
// failed check.
class ObjectServicesTest : public LeakCheckedTest {};

// Puts the argument in the high half and 7 in the low half: argument 5 gives 0x0000000500000007,
// and a result cut to 32 bits would show as plain 7.
int64_t Wide(RuntimeObject*, uint32_t argument) { return (int64_t(argument) << 32) | 7; }

TEST_F(ObjectServicesTest, EventSlotCall) {
  RuntimeClassBuilder cls("SlotCallClass");
  // Slot 0 has no handler and slot 1 has Wide, so index 2 is the first one past the end.
  cls.Event("First").Event("Second", reinterpret_cast<void*>(&Wide));
  RuntimeObject* object = NewObject(cls);
  struct { int32_t index; int64_t result; size_t checks; const char* why; } const rows[] = {
      {1, (int64_t(5) << 32) | 7, 0, "the handler's whole 64-bit result"},
      {0, 0, 0, "a slot without a handler"},
      {2, 0, 1, "past the class's slots"},
      {-1, 0, 1, "a negative index"},
  };
  for (const auto& row : rows) {
    // The check count keeps growing from row to row, so each row compares the difference across
    // its own call.
    const size_t before = CheckCount();
    EXPECT_EQ(ObjectEventSlotCall(object, row.index, 5, 0), row.result) << row.why;
    EXPECT_EQ(CheckCount() - before, row.checks) << row.why;
    ExpectChecks(row.checks);
  }
  EXPECT_EQ(ObjectEventSlotCall(nullptr, 0, 5, 0), 0);
  ObjectRelease(object);
}

TEST_F(ObjectServicesTest, PrivateDataOfAClassWithoutANativePart) {
  RuntimeObject* object = NewObject(&g_plainClass);
  // This call and the next, with a null object, account for the two failed checks declared below.
  EXPECT_EQ(ObjectPrivateData(object, &g_plainClass), nullptr);
  EXPECT_EQ(ObjectPrivateData(nullptr, &g_plainClass), nullptr);
  ExpectChecks(2);
  ObjectRelease(object);
}

}  // namespace
