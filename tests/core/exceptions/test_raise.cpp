// The raisers: each makes a new exception object of its built-in class,
// carries the message and number, hands it on, and drops its own reference.
#include <cstring>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "core/strings/text_record.h"

namespace {

class RaiseTest : public LeakCheckedTest {};

TEST_F(RaiseTest, EachRaiserMakesAnExceptionOfItsClass) {
  struct Row {
    void (*raise)();
    const char* className;
  } rows[] = {
      {&RaiseNilObject, "NilObjectException"},
      {&RaiseOutOfBounds, "OutOfBoundsException"},
      {&RaiseTypeMismatch, "TypeMismatchException"},
      {&RaiseOutOfMemory, "OutOfMemoryException"},
  };
  for (const Row& row : rows) {
    // A new capture for each row starts at a count of 0 and gives up the previous row's exception,
    // so the counts below hold for this raise alone.
    RaiseCapture raises;
    const uint32_t mark = RaiseMark();
    row.raise();
    EXPECT_TRUE(RaisedSince(mark)) << row.className;
    ASSERT_EQ(raises.count(), 1u) << row.className;
    RuntimeObject* e = raises.last();
    EXPECT_EQ(raises.lastClassName(), row.className);
    EXPECT_TRUE(ObjectIsA(e, &RuntimeExceptionBaseClass)) << "every exception has the base";
    // The capture holds the only reference left: the raiser dropped its own.
    EXPECT_EQ(e->count, 1) << row.className;
    // The raisers without arguments leave the message null and the number 0, so a reader of an
    // exception has to expect a null message.
    EXPECT_EQ(ExceptionMessage(e), nullptr);
    EXPECT_EQ(ExceptionErrorNumber(e), 0);
  }
}

TEST_F(RaiseTest, MessagesAndNumbersTravelWithTheException) {
  RaiseCapture raises;
  // The new string's one reference passes to RaiseWithMessage. That is why nothing here releases
  // it and why its count is still 1 while the exception holds it.
  StringRecord* message = StringMake("bad input", 9, Encoding::ASCII);
  RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 42, message);
  ASSERT_EQ(raises.count(), 1u);
  EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException");
  EXPECT_EQ(ExceptionMessage(raises.last()), message) << "the message is taken over, not copied";
  EXPECT_EQ(message->count, 1);
  EXPECT_EQ(ExceptionErrorNumber(raises.last()), 42);

  char16_t* units = TextBufferAlloc(3);
  units[0] = u'a';
  units[1] = u'b';
  TextRecord* text = TextRecordNew(units, 2, 0);
  RaiseWithTextMessage(&IteratorExceptionDescriptor, 0, text);
  // The same capture goes on collecting, so the count is now 2 and last() has moved on to the
  // newer exception.
  ASSERT_EQ(raises.count(), 2u);
  EXPECT_EQ(raises.lastClassName(), "IteratorException");
  EXPECT_EQ(ExceptionTextMessage(raises.last()), text);

  RaiseNewException(&KeyNotFoundExceptionDescriptor);
  EXPECT_EQ(raises.lastClassName(), "KeyNotFoundException");
  RaiseWithCMessage(&UnsupportedFormatExceptionDescriptor, 7, "not a number");
  EXPECT_EQ(raises.lastClassName(), "UnsupportedFormatException");
  StringRecord* m = ExceptionMessage(raises.last());
  ASSERT_NE(m, nullptr);
  // The text is built from bytes and length, so the comparison also catches a wrong length. The
  // record still belongs to the exception and is not released here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(StringBytes(m)), m->length), "not a number");
}

TEST_F(RaiseTest, UnlinkedDescriptorStillCountsAsARaiseAndReleasesTheMessage) {
  RaiseCapture raises;
  // Apart from the name, every pointer is null, linkedClass among them, so there is no class from
  // which an object could be made.
  ClassDescriptor unlinked = {nullptr, nullptr, 0, 4, "Nowhere", nullptr, 0, nullptr, nullptr};
  ExpectChecks(2);
  const uint32_t mark = RaiseMark();
  RaiseWithMessage(&unlinked, 1, StringMake("lost", 4, Encoding::ASCII));  // leak-checked
  RaiseNewException(&unlinked);
  // The mark moves by one per raise even when no object exists. Callers that stop on RaisedSince
  // depend on that, since last() is null here.
  EXPECT_EQ(RaiseMark(), mark + 2) << "callers must still stop at once";
  EXPECT_EQ(raises.count(), 2u);
  EXPECT_EQ(raises.last(), nullptr);
}

TEST_F(RaiseTest, RaiseExceptionBorrowsItsArgument) {
  RaiseCapture raises;
  RuntimeObject* e = nullptr;
  ClassNewInstance(&RegistryFailureExceptionDescriptor, &e);
  ASSERT_NE(e, nullptr);
  RtRaiseException(e);
  EXPECT_EQ(e->count, 2) << "the caller's reference and the capture's";
  // This drops the caller's reference. The capture's own keeps the object alive, so comparing the
  // pointer afterwards is sound.
  ObjectRelease(e);
  EXPECT_EQ(raises.last(), e);
}

TEST_F(RaiseTest, RaisingWhenNoMemoryIsLeftUsesTheStaticException) {
  RaiseCapture raises;
  // With 0 the very next object allocation fails, and -1 lifts the limit. It is lifted before the
  // first ASSERT, because an ASSERT that fails leaves the function at once and later tests would
  // find allocation still failing.
  ObjectAllocationFailAfter(0);
  RaiseOutOfMemory();
  RaiseNilObject();
  ObjectAllocationFailAfter(-1);
  ASSERT_EQ(raises.count(), 2u);
  for (RuntimeObject* e : raises.all()) {
    ASSERT_NE(e, nullptr);
    // The capture holds this object and its count is still 0, so retaining and releasing must
    // leave an immortal object's count alone. Both raises end here, RaiseNilObject too, as it
    // cannot allocate its own exception either.
    EXPECT_EQ(e->count, 0) << "immortal: nothing to free when memory is out";
    EXPECT_STREQ(e->cls->name, "OutOfMemoryException");
  }
}

TEST_F(RaiseTest, BuiltInClassesFormOneTreeUnderTheBase) {
  RuntimeClass* classes[] = {&NilObjectExceptionClass,       &OutOfBoundsExceptionClass,
                             &TypeMismatchExceptionClass,    &InvalidArgumentExceptionClass,
                             &OutOfMemoryExceptionClass,     &KeyNotFoundExceptionClass,
                             &EmptyArgumentExceptionClass,   &UnsupportedFormatExceptionClass,
                             &IteratorExceptionClass,        &RegistryFailureExceptionClass,
                             &OperationFailedExceptionClass, &QuitExceptionClass,
                             &ControlFlowExceptionClass};
  for (RuntimeClass* c : classes) {
    EXPECT_EQ(c->parent, &RuntimeExceptionBaseClass) << c->name;
    ASSERT_NE(c->descriptor, nullptr) << c->name;
    // Class and descriptor must point at each other. The raisers are given a descriptor and reach
    // the class through this link.
    EXPECT_EQ(c->descriptor->linkedClass, c) << c->name;
    EXPECT_EQ(c->descriptor->parent, &RuntimeExceptionBaseDescriptor) << c->name;
    EXPECT_STREQ(c->descriptor->name, c->name);
  }
}

}  // namespace
