#include <gtest/gtest.h>

#include "support/harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Failed checks go to the capture (asserted on by tests) instead of stderr.
  FailedCheckReporterSet(2, &CheckCapture::Instance());
  return RUN_ALL_TESTS();
}
