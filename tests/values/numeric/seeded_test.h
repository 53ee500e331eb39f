// A leak-checked test that runs with the seeded random function at seed 1
// and gives the process its previous seed back afterwards.
#pragma once

#include "tests/support/harness.h"
#include "values/numeric/seeded_random.h"

class SeededTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    LeakCheckedTest::SetUp();
    saved_ = SeededRandomSeedSet(1);
  }
  void TearDown() override {
    SeededRandomSeedSet(saved_);
    LeakCheckedTest::TearDown();
  }

 private:
  double saved_ = 0;
};
