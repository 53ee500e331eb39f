// A fixture for tests that make many dynamic values: each value handed to
// Keep is released at the test's end, before the leak check, so a table of
// cases can make its values inline.
#pragma once

#include <vector>

#include "core/strings/string_core.h"
#include "values/variants/variant.h"
#include "tests/support/harness.h"

class KeptVariantsTest : public LeakCheckedTest {
 protected:
  // Keeps `v` (one reference, the fixture's from now on); returns it.
  VariantValue Keep(VariantValue v) {
    kept_.push_back(v);
    return v;
  }
  // A kept string value holding `text` in `encoding`.
  VariantValue StringValue(const char* text, TextEncoding encoding = Encoding::UTF8) {
    StringRecord* s = nullptr;
    StringFromCString(&s, text, encoding);
    VariantValue v = VariantFromString(s);
    StringRelease(s);
    return Keep(v);
  }
  void TearDown() override {
    for (VariantValue v : kept_) VariantRelease(v);
    kept_.clear();
    LeakCheckedTest::TearDown();
  }
  std::vector<VariantValue> kept_;
};
