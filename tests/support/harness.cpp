/*
 * Collects failed checks in one process-wide list and raised exceptions in a list per capture, and
 * compares live counts at a test's end with those taken at its start. A derived fixture that
 * overrides SetUp or TearDown must call these too. Exceptions a capture still holds at TearDown
 * count as leaks.
 */
#include "tests/support/harness.h"

#include "core/base/memory.h"

void CheckCapture::Report(const char* detail, const char* file, int32_t line, const char* message,
                          const char* extra) noexcept {
  reports.push_back({detail, file, line, message, extra});
}

CheckCapture& CheckCapture::Instance() {
  static CheckCapture capture;
  return capture;
}

RaiseCapture::RaiseCapture() { RaiseHookSet(&RaiseCapture::Hook, this); }

RaiseCapture::~RaiseCapture() {
  // Unhooks first, so that a raise during the releases cannot append to the list being walked.
  RaiseHookSet(nullptr, nullptr);
  clear();
}

void RaiseCapture::Hook(RuntimeObject* exception, void* context) {
  // This reference keeps the exception readable until clear() releases it.
  ObjectRetain(exception);
  static_cast<RaiseCapture*>(context)->raised_.push_back(exception);
}

std::string RaiseCapture::lastClassName() const {
  RuntimeObject* e = last();
  return e && e->cls && e->cls->name ? e->cls->name : "";
}

void RaiseCapture::clear() {
  for (RuntimeObject* e : raised_) ObjectRelease(e);
  raised_.clear();
}

void LeakCheckedTest::SetUp() {
  strings_ = StringLiveRecordCount();
  texts_ = TextLiveRecordCount();
  objects_ = ObjectLiveCount();
  blocks_ = RtLiveBlockCount();
  checksAtStart_ = CheckCount();
}

void LeakCheckedTest::TearDown() {
  EXPECT_EQ(StringLiveRecordCount(), strings_) << "string records leaked or over-released";
  EXPECT_EQ(TextLiveRecordCount(), texts_) << "text records leaked or over-released";
  EXPECT_EQ(ObjectLiveCount(), objects_) << "objects leaked or over-released";
  EXPECT_EQ(RtLiveBlockCount(), blocks_) << "heap blocks leaked or freed twice";
  const size_t checks = ChecksSinceStart();
  // Too few failed checks fail the test as well as too many.
  if (checks != expectedChecks_) {
    ADD_FAILURE() << "failed checks: expected " << expectedChecks_ << ", got " << checks;
    auto& all = CheckCapture::Instance().reports;
    // Reports are only appended, so the test's own come last: with 10 stored and 3 new, indices 7
    // to 9 are printed.
    for (size_t i = all.size() - checks; i < all.size(); ++i)
      ADD_FAILURE() << "  " << all[i].file << ":" << all[i].line << " " << all[i].message << " ("
                    << all[i].detail << ")";
  }
}
