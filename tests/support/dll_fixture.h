// A fixture for tests that reach the library as compiled code does: through
// the built DLL, its entry points resolved by name.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

// Loads the built DLL before each test and frees it after. Get<Fn>(name)
// returns the export `name` cast to the function type Fn, or null after
// failing the test when the DLL does not export it.
class DllFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_ = LoadLibraryW(RTL_DLL_FILE);
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    if (dll_) FreeLibrary(dll_);
  }
  template <typename Fn>
  Fn Get(const char* name) {
    auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(dll_, name)));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
  }
  HMODULE dll_ = nullptr;
};
