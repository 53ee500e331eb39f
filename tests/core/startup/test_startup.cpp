// Start-up: what the load-time initialisers leave behind, the one-time
// start-up work, exit-time clean-up order, and the sample application
// started through its launcher.
#include <windows.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/objects/class_ref.h"
#include "core/image/code_image.h"
#include "core/exceptions/exception_classes.h"
#include "core/startup/startup.h"
#include "core/threads/thread.h"
#include "tests/support/harness.h"

namespace {

// Exercises start-up from the inside out: a clean-up registry of the test's own, the main thread
// record, the descriptor and class lists, and a start without a code image. The last test runs the
// sample program as a child process and judges it by its exit code and the text it prints. The
// in-process tests share the state that loading left behind, so the ones that need the start-up
// work call it themselves and count on repeated calls being harmless.
class StartupTest : public LeakCheckedTest {};

TEST_F(StartupTest, CleanupsRunNewestFirstAndOnlyOnce) {
  StartupCleanupRegistry registry;
  // The clean-up lambdas capture nothing, so they reach the test's locals through static pointers,
  // which are set again on every run.
  static std::vector<int>* order;
  std::vector<int> seen;
  order = &seen;
  static StartupCleanupRegistry* running;
  running = &registry;
  auto note = [](void* context) { order->push_back(int(intptr_t(context))); };
  // A clean-up that registers one more while the registry runs.
  auto late = [](void*) {
    order->push_back(99);
    running->Register([](void*) { order->push_back(100); }, nullptr);
  };
  // The number travels inside the context pointer itself; the clean-up turns it back into an
  // integer and does not follow it.
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(registry.Register(note, reinterpret_cast<void*>(intptr_t(i))));
  // Registered fourth, so in the reverse run it comes after 4 and before 3. With the 20 numbered
  // ones this makes the 21 counted below.
  registry.Register(late, nullptr);
  for (int i = 4; i <= 20; ++i) registry.Register(note, reinterpret_cast<void*>(intptr_t(i)));
  EXPECT_EQ(registry.count(), 21u);
  registry.RunAll();
  std::vector<int> expected;
  for (int i = 20; i >= 4; --i) expected.push_back(i);
  // The late clean-up notes 99 and registers another, which is now the newest; it therefore runs
  // next and notes 100 before 3, 2 and 1 get their turn.
  expected.insert(expected.end(), {99, 100, 3, 2, 1});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(registry.count(), 0u);
  registry.RunAll();
  EXPECT_EQ(seen.size(), expected.size()) << "a second run has nothing left to run";
}

TEST_F(StartupTest, TheMainThreadRecordIsTheCurrentThread) {
  // The load-time initialiser made it already; the start-up work keeps it.
  ASSERT_NE(MainThreadGet(), nullptr);
  // Called twice because the second call must leave the main thread record as it is.
  StartupInitialise();
  StartupInitialise();
  EXPECT_EQ(CurrentThreadGet(), MainThreadGet());
  EXPECT_TRUE(MainThreadGet()->IsMain());
}

TEST_F(StartupTest, DescriptorsAndExceptionClassesAreInPlaceAfterLoad) {
  StartupInitialise();
  std::set<std::string> names;
  for (ClassDescriptor* d = ClassDescriptorListHead(); d; d = d->next) {
    ASSERT_NE(d->name, nullptr);
    // The insert reports false when the name is already in the set, which is how two descriptors
    // of one name show up.
    EXPECT_TRUE(names.insert(d->name).second) << "duplicate descriptor " << d->name;
  }
  std::set<std::string> classes;
  for (RuntimeClass* c = ClassListHead(); c; c = c->next) classes.insert(c->name);
  // Each name must be found in both lists: once among the descriptors and once among the
  // registered classes.
  for (const char* name : {"NilObjectException", "OutOfBoundsException", "TypeMismatchException",
                           "InvalidArgumentException", "OutOfMemoryException"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(names.count(name), 1u);
    EXPECT_EQ(classes.count(name), 1u);
  }
  EXPECT_EQ(classes.count("RuntimeExceptionBase"), 1u);
  EXPECT_EQ(NilObjectExceptionClass.parent, &RuntimeExceptionBaseClass);
  EXPECT_EQ(OutOfBoundsExceptionClass.parent, &RuntimeExceptionBaseClass);
  EXPECT_TRUE(ClassDescriptorsLinked());

  // The 18 is the byte length of the class name without a terminating zero, which the copy leaves
  // out as well.
  StringRecord* name = StringRecordAllocate(18);
  std::memcpy(StringBytes(name), "NilObjectException", 18);
  // The second field starts as null, so the class has to be found by its name. The test keeps its
  // reference to the name and releases it afterwards.
  ClassRef ref{name, nullptr};
  EXPECT_EQ(ClassRefResolve(&ref), &NilObjectExceptionClass);
  StringRelease(name);
}

TEST_F(StartupTest, AnApplicationWithoutImageEndsWithItsExitCode) {
  // The test program has no code image resource: reported, nothing runs.
  EXPECT_EQ(ApplicationStart(GetModuleHandleW(nullptr)), kExitNoImage);
  ExpectChecks(1);
  // The module handle is remembered even though the start failed for want of an image.
  EXPECT_EQ(AppModuleHandle(), GetModuleHandleW(nullptr));
}

// Runs `command` with its standard output captured; returns the exit code.
DWORD RunCapturing(std::wstring command, std::string& output) {
  // TRUE makes both pipe ends inheritable, which the child needs for the write end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return DWORD(-1);
  // The read end stays with this process; the child has no use for a copy of it.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = write;
  start.hStdError = write;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into its command line, so it gets the buffer of a string passed by
  // value, not a literal. The TRUE lets the child inherit the pipe handle.
  BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                nullptr, &start, &process);
  // The child has its own copy of the write end by now; this process must not keep one open.
  CloseHandle(write);
  if (!started) {
    CloseHandle(read);
    return DWORD(-1);
  }
  // Polled, with a deadline: a program that crashed may be held by a
  // debugger with the pipe still open.
  char buffer[512];
  const DWORD deadline = GetTickCount() + 30000;
  for (;;) {
    DWORD available = 0, got = 0;
    // Peeking first keeps ReadFile from blocking on an empty pipe, which would defeat the
    // deadline. Emptying the pipe on every round also keeps the child from stalling on a full one.
    while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available &&
           ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got)
      output.append(buffer, got);
    // The 20 ms wait also paces the loop. Once the child has ended, the pipe is drained again for
    // what it wrote after the last look.
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      while (PeekNamedPipe(read, nullptr, 0, nullptr, &available, nullptr) && available &&
             ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got)
        output.append(buffer, got);
      break;
    }
    if (GetTickCount() > deadline) {
      TerminateProcess(process.hProcess, 255);
      // The note joins the captured text, which the caller prints with every failed expectation.
      output += "\n[the program did not end within 30 s]";
      break;
    }
  }
  DWORD code = DWORD(-1);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read);
  return code;
}

TEST(SampleApplication, RunsItsCodeImageThroughTheLauncher) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  // Cuts after the last backslash and keeps it, so the sample program is looked for beside the
  // test program. The quotes below allow for blanks in the folder name.
  folder.resize(folder.rfind(L'\\') + 1);
  std::string output;
  DWORD code = RunCapturing(L"\"" + folder + L"sample.exe\"", output);
  EXPECT_EQ(code, 0u) << output;
  EXPECT_NE(output.find("joined:  \"Hello, world of strings   \""), std::string::npos) << output;
  // "Hello, world of strings" has 23 bytes and the three trailing blanks make 26; the trimmed line
  // must have lost exactly those.
  EXPECT_NE(output.find("length in bytes: 26"), std::string::npos) << output;
  EXPECT_NE(output.find("trimmed: \"Hello, world of strings\""), std::string::npos) << output;
  // A raise inside the library reaches the handler marker in the image.
  EXPECT_NE(output.find("caught:  OutOfBoundsException"), std::string::npos) << output;
  // The image's own class: registered, instantiated, its event handler found.
  EXPECT_NE(output.find("event:   the SampleGreeter object's handler ran"), std::string::npos)
      << output;
  EXPECT_NE(output.find("Done."), std::string::npos) << output;
}

}  // namespace
