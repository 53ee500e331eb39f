#include "tests/support/harness.h"

namespace {

class CheckTest : public LeakCheckedTest {};

TEST_F(CheckTest, SourceRootPrefixIsStrippedOnlyWhenPresent) {
  struct Row {
    const char* file;
    const char* reported;
  } rows[] = {
      {"src/runtime/core/strings.cpp", "core/strings.cpp"},  // prefix present
      {"other/core/strings.cpp", "other/core/strings.cpp"},  // absent
      {"src/runtim", "src/runtim"},                          // shorter than the prefix
      {nullptr, ""},                                         // null reads as empty
  };
  for (const Row& row : rows) {
    CheckFailed(row.file, 7, "msg", "detail", "extra");
    ExpectChecks(1);
    const CheckReport& r = CheckCapture::Instance().reports.back();
    EXPECT_EQ(r.file, row.reported);
    EXPECT_EQ(r.line, 7);
    EXPECT_EQ(r.message, "msg");
    EXPECT_EQ(r.detail, "detail");
    EXPECT_EQ(r.extra, "extra");
  }
}

TEST_F(CheckTest, LibraryChecksReportTheirOwnSourceWithoutThePrefix) {
  StringRecord* r = StringRecordAllocate(1);
  r->count = 0;  // a release at count 0 is a failed check and frees nothing
  StringRelease(r);
  ExpectChecks(1);
  EXPECT_EQ(CheckCapture::Instance().reports.back().file, "core/strings/string_record.cpp");
  EXPECT_EQ(r->count, -1);
  r->count = 1;
  StringRelease(r);
}

TEST_F(CheckTest, FormatFillsTheDetail) {
  CheckFailedFormat("f.cpp", 3, "bad class", "", "class %s has %d slots", "Window", 4);
  ExpectChecks(1);
  EXPECT_EQ(CheckCapture::Instance().reports.back().detail, "class Window has 4 slots");
}

class CountingReporter final : public FailedCheckReporter {
 public:
  void Report(const char*, const char*, int32_t, const char*, const char*) noexcept override {
    ++count;
  }
  int count = 0;
};

TEST_F(CheckTest, BothReportersReceiveEveryReport) {
  CountingReporter first;
  FailedCheckReporter* previous = FailedCheckReporterSet(1, &first);
  CheckFailed("a.cpp", 1, "m", "", "");
  ExpectChecks(1);
  FailedCheckReporterSet(1, previous);
  EXPECT_EQ(first.count, 1);
  // The default reporter 1 exists and is not the capture.
  EXPECT_NE(FailedCheckReporterGet(1), nullptr);
  EXPECT_NE(FailedCheckReporterGet(1), &CheckCapture::Instance());
}

}  // namespace
