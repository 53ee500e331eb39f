#include <gtest/gtest.h>

#include "library/library_install.h"
#include "tests/support/harness.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The hooks of the upper layers, as the DLL installs them when it loads.
  LibraryInstall();
  // Failed checks go to the capture (asserted on by tests) instead of stderr.
  FailedCheckReporterSet(2, &CheckCapture::Instance());
  return RUN_ALL_TESTS();
}
