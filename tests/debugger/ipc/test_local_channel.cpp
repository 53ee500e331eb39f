// The inter-process channel object: two objects of one process over a pipe
// of a unique name, its events, reads tagged with encodings, errors, the
// refused paths, handlers that close or drop their object, and a second
// process at the other end.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debugger/ipc/local_channel.h"
#include "tests/support/harness.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "text/encodings/text_encoding_object.h"

namespace {

// Drives channel objects by polling them by hand and judges them by the events they raise. The
// handlers are plain functions that write entries such as "server:data" into one shared log, where
// g_server decides which end an object is. A test may also hang a hook on the log to act from
// inside a handler. The fixture registers the class once for the suite and clears the log and
// g_server before each test. Nothing moves unless a poll is made, so the tests wait in bounded
// loops. The last test starts this executable again as the other end.
struct Log {
  std::vector<std::string> events;
  std::function<void(RuntimeObject*, const char*)> also;
};
// Shared because the handlers carry no state of their own. SetUp and TearDown both replace it, so
// events and hooks do not pass from one test to the next.
Log g_log;

std::string NameOf(RuntimeObject* o);
// The entry is written before the hook runs. A hook may clear g_server or drop the object, and the
// name has to be worked out while both still stand.
void Note(RuntimeObject* o, const char* event) {
  g_log.events.push_back(NameOf(o) + ":" + event);
  if (g_log.also) g_log.also(o, event);
}
void OnData(RuntimeObject* o) { Note(o, "data"); }
void OnConnected(RuntimeObject* o) { Note(o, "connected"); }
void OnError(RuntimeObject* o) { Note(o, "error"); }

// The application's own class of the channel, as compiled code brings it.
RuntimeClassBuilder* g_class = nullptr;
// Keeps the class registered for as long as it lives; it is built from g_class and has to be
// deleted before it.
ScopedClass* g_registered = nullptr;
// Marks which object counts as the server. It holds no reference by itself: the test that made the
// object releases it.
RuntimeObject* g_server = nullptr;

// Whatever is not g_server is called client, so a lone object in a test that sets no server logs
// "client:error".
std::string NameOf(RuntimeObject* o) { return o == g_server ? "server" : "client"; }

// The process id keeps test runs side by side apart, and the serial number keeps the tests of one
// run apart.
std::string UniqueName() {
  static int serial = 0;
  return "rtl-test-channel-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++serial);
}

// Adds the channel's class and polling helpers to the leak-checked fixture.
class LocalChannelTest : public LeakCheckedTest {
 protected:
  // Runs before any test's own set-up, so what is made once for the suite does not count as a leak
  // of the first test.
  static void SetUpTestSuite() {
    g_class = new RuntimeClassBuilder("LocalPipe");
    g_class->Event("DataAvailable", reinterpret_cast<void*>(&OnData))
        .Event("Connected", reinterpret_cast<void*>(&OnConnected))
        .Event("Error", reinterpret_cast<void*>(&OnError));
    g_registered = new ScopedClass(*g_class);
    LocalChannelClassRef();  // resolved once, its name kept for the run
    ObjectRelease(TextEncodingObjectFromId(Encoding::UTF8));  // its converter is cached
  }
  static void TearDownTestSuite() {
    delete g_registered;
    delete g_class;
  }
  void SetUp() override {
    LeakCheckedTest::SetUp();
    g_log = Log{};
    g_server = nullptr;
  }
  // The log and its hook go first, so a hook left behind by a test that ended early cannot run any
  // later.
  void TearDown() override {
    g_log = Log{};
    LeakCheckedTest::TearDown();
  }
  // An empty argument leaves the path unset, which is not the same as setting an empty one. The
  // caller owns the one reference returned.
  static RuntimeObject* Make(const std::string& path) {
    RuntimeObject* o = ClassRefNewInstance(LocalChannelClassRef());
    if (!path.empty()) {
      Str p(NewAscii(path.c_str()));
      LocalChannelPathSet(o, p.h());
    }
    return o;
  }
  // Polls both until `done` holds (or two seconds pass).
  static bool PollUntil(RuntimeObject* a, RuntimeObject* b, const std::function<bool()>& done) {
    // The condition is tested before the first poll and once more after the last. The limit counts
    // rounds, and Sleep(1) may last longer than a millisecond. A null object is skipped, so one
    // end can be polled alone.
    for (int i = 0; i < 2000 && !done(); ++i) {
      if (a) LocalChannelPoll(a);
      if (b) LocalChannelPoll(b);
      Sleep(1);
    }
    return done();
  }
  // Looks through the whole log since it was last cleared, so an event seen earlier in the test
  // satisfies a later wait at once.
  static bool Saw(const std::string& event) {
    for (const std::string& e : g_log.events)
      if (e == event) return true;
    return false;
  }
  // Takes over the caller's reference. Encoding and bytes are copied out before the release, since
  // the record may be gone after it; a null record reports encoding 0.
  static std::string Take(StringRecord* r, TextEncoding* encoding = nullptr) {
    if (encoding) *encoding = r ? r->encoding : 0;
    std::string bytes = BytesOf(r);
    StringRelease(r);
    return bytes;
  }
};

TEST_F(LocalChannelTest, TwoObjectsExchangeBytesExactlyAsWritten) {
  const std::string name = UniqueName();
  g_server = Make(name);
  RuntimeObject* client = Make(name);
  // The listener comes first, so that the pipe is there when the client connects.
  LocalChannelListen(g_server);
  EXPECT_TRUE(LocalChannelIsListening(g_server));
  LocalChannelConnect(client);
  ASSERT_TRUE(PollUntil(g_server, client, [] { return Saw("server:connected") && Saw("client:connected"); }));
  EXPECT_TRUE(LocalChannelIsConnected(g_server));
  EXPECT_FALSE(LocalChannelIsListening(g_server));

  // The length 5 is given because a plain literal would stop at the zero byte. The newline and the
  // zero show that neither ends a message.
  Str bytes(NewBytes(std::string("a\nb\0c", 5), Encoding::UTF8));
  LocalChannelWrite(client, bytes.h());
  ASSERT_TRUE(PollUntil(g_server, client, [] { return LocalChannelBytesAvailable(g_server) == 5; }));
  EXPECT_TRUE(Saw("server:data"));
  TextEncoding encoding = 0;
  // Looking ahead leaves all five bytes in place: the next read of 2 takes "a" and the newline,
  // and the last read finds the other three.
  EXPECT_EQ(Take(LocalChannelLookahead(g_server, nullptr), &encoding), std::string("a\nb\0c", 5))
      << "no framing, nothing consumed";
  // The text was written as UTF-8, but bytes alone travel over the pipe, and without an encoding
  // object the reader gets them untagged.
  EXPECT_EQ(encoding, Encoding::Unknown);
  EXPECT_EQ(Take(LocalChannelRead(g_server, 2, nullptr)), "a\n");
  RuntimeObject* utf8 = TextEncodingObjectFromId(Encoding::UTF8);
  EXPECT_EQ(Take(LocalChannelReadAll(g_server, utf8), &encoding), std::string("b\0c", 3));
  EXPECT_EQ(encoding, Encoding::UTF8) << "tagged with the encoding object's id";
  ObjectRelease(utf8);
  // An empty buffer gives null and not an empty string.
  EXPECT_EQ(LocalChannelReadAll(g_server, nullptr), nullptr) << "nothing left";

  Str reply(NewAscii("ok"));
  LocalChannelWrite(g_server, reply.h());
  EXPECT_TRUE(LocalChannelPollAndFlush(g_server));
  EXPECT_EQ(LocalChannelBytesLeftToWrite(g_server), 0);
  ASSERT_TRUE(PollUntil(g_server, client, [&] { return LocalChannelBytesAvailable(client) == 2; }));
  EXPECT_EQ(Take(LocalChannelReadAll(client, nullptr)), "ok");

  // The peer closes: the code is stored, the object ends once drained.
  LocalChannelWrite(client, reply.h());
  // The two bytes must have arrived before the client closes, so that the server still has unread
  // data when it learns of the close.
  PollUntil(g_server, client, [] { return LocalChannelBytesAvailable(g_server) == 2; });
  LocalChannelClose(client);
  // The client is closed by now, so the server is polled alone.
  ASSERT_TRUE(PollUntil(g_server, nullptr, [] { return Saw("server:error"); }));
  EXPECT_TRUE(LocalChannelHasError(g_server));
  EXPECT_EQ(LocalChannelLastErrorCode(g_server), 102);
  EXPECT_FALSE(LocalChannelIsEnded(g_server)) << "two bytes are still to be read";
  EXPECT_EQ(Take(LocalChannelReadAll(g_server, nullptr)), "ok");
  // Being ended takes both the lost connection and an empty buffer, so reading the last two bytes
  // changes the answer.
  EXPECT_TRUE(LocalChannelIsEnded(g_server));
  ObjectRelease(client);
  ObjectRelease(g_server);
}

// With no connection and nothing to read, a new object already counts as ended, although no error
// has occurred.
TEST_F(LocalChannelTest, AFreshObjectIsEndedAndWithoutError) {
  RuntimeObject* o = Make("");
  EXPECT_TRUE(LocalChannelIsEnded(o));
  EXPECT_FALSE(LocalChannelHasError(o));
  EXPECT_FALSE(LocalChannelIsConnected(o));
  EXPECT_EQ(LocalChannelReadAll(o, nullptr), nullptr);
  EXPECT_EQ(LocalChannelPathGet(o), nullptr);
  Str path(NewAscii("x"));
  LocalChannelPathSet(o, path.h());
  EXPECT_EQ(Take(LocalChannelPathGet(o)), "x");
  ObjectRelease(o);
}

TEST_F(LocalChannelTest, OpeningWithoutAUsablePathRaisesErrorOnce) {
  struct Row {
    const char* why;
    const char* path;  // null: none set
    bool listen;
    int32_t code;      // 0: nothing happens
  } rows[] = {
      {"connect without a path", nullptr, false, 106},
      {"listen without a path", nullptr, true, 106},
      {"an empty path does nothing", "", false, 0},
      {"another machine's pipe", "\\\\host\\pipe\\name", false, 123},
      {"forward slashes name it too", "//host/pipe/name", true, 123},
      {"a parent component climbs out", "..\\..\\C:\\file", true, 123},
      {"a parent component inside", "a/../../x", false, 123},
      {"a current component", ".\\x", false, 123},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    g_log = Log{};
    // The object is made without Make, which would treat the empty path of the third row as no
    // path at all.
    RuntimeObject* o = ClassRefNewInstance(LocalChannelClassRef());
    if (row.path) {
      Str p(NewAscii(row.path));
      LocalChannelPathSet(o, p.h());
    }
    if (row.listen)
      LocalChannelListen(o);
    else
      LocalChannelConnect(o);
    // The poll gives an error the chance to come a second time; the exact comparison of the log
    // below would then fail.
    LocalChannelPoll(o);
    if (row.code) {
      EXPECT_EQ(g_log.events, std::vector<std::string>{"client:error"});
      EXPECT_TRUE(LocalChannelHasError(o));
    } else {
      EXPECT_TRUE(g_log.events.empty());
      EXPECT_FALSE(LocalChannelHasError(o));
    }
    ObjectRelease(o);
  }
}

TEST_F(LocalChannelTest, PathRules) {
  struct Row {
    // A std::string and not a char pointer, because one row has a zero byte in the middle.
    std::string path;
    bool allowed;
    const char* why;
  } rows[] = {
      {"name", true, "a plain name"},
      {"app\\channel.1", true, "separators and dots inside names"},
      {"...", true, "three dots are a name"},
      {"", false, "empty"},
      {"\\\\srv\\pipe\\x", false, "a remote pipe"},
      {"\\/srv", false, "mixed leading separators"},
      {"x\\..", false, "a trailing parent component"},
      {"x/./y", false, "a current component"},
      {std::string("a\0b", 3), false, "a zero byte"},
      {std::string(248, 'n'), false, "longer than a pipe name may be"},
      {std::string(247, 'n'), true, "the longest accepted"},
  };
  // Pointer and length are passed, so the zero byte is seen. The length limit fits Windows, where
  // a pipe name may have 256 characters: the local pipe prefix takes 9 and leaves 247.
  for (const Row& row : rows)
    EXPECT_EQ(LocalChannelPathAllowed(reinterpret_cast<const uint8_t*>(row.path.data()),
                                      uint32_t(row.path.size())),
              row.allowed)
        << row.why;
}

TEST_F(LocalChannelTest, HandlersMayCloseOrDropTheirObjectDuringAPoll) {
  const std::string name = UniqueName();
  g_server = Make(name);
  RuntimeObject* client = Make(name);
  LocalChannelListen(g_server);
  LocalChannelConnect(client);
  // The client's handler closes it as it connects; the server's drops the
  // last reference to its object when data comes.
  g_log.also = [](RuntimeObject* o, const char* event) {
    // Write and close both happen inside the client's own poll, and "bye" must still reach the
    // server.
    if (o != g_server && std::strcmp(event, "connected") == 0) {
      Str bytes(NewAscii("bye"));
      LocalChannelWrite(o, bytes.h());
      LocalChannelClose(o);
    }
    if (o == g_server && std::strcmp(event, "data") == 0) {
      // Cleared before the release, so the loop below stops and does not poll an object that is
      // gone.
      g_server = nullptr;
      ObjectRelease(o);
    }
  };
  // Counted while both objects live; the client is kept to the end, so exactly one may disappear.
  const int32_t live = ObjectLiveCount();
  // The loop needs its own copy, because the handler clears g_server during the poll.
  RuntimeObject* server = g_server;
  ASSERT_TRUE(PollUntil(client, nullptr, [] { return Saw("client:connected"); }));
  for (int i = 0; i < 2000 && g_server; ++i) {
    LocalChannelPoll(server);
    Sleep(1);
  }
  EXPECT_EQ(g_server, nullptr) << "the data arrived and the handler let go";
  EXPECT_EQ(ObjectLiveCount(), live - 1) << "the object went once the poll was over";
  g_log.also = nullptr;
  ObjectRelease(client);
}

// ---- A second process -------------------------------------------------------------------

// Runs in the child only: connects, says hello, waits for the answer and
// exits 0 when it came (3 otherwise).
TEST(LocalChannelChild, TalksToTheParent) {
  // The parent sets this variable for the child alone, so the test is skipped in an ordinary run.
  const char* name = std::getenv("RTL_CHANNEL_CHILD_PIPE");
  if (!name) GTEST_SKIP() << "run by AnotherProcessTalksOverTheChannel";
  RuntimeObject* o = ClassRefNewInstance(LocalChannelClassRef());
  Str path(NewAscii(name));
  LocalChannelPathSet(o, path.h());
  LocalChannelConnect(o);
  for (int i = 0; i < 5000 && !LocalChannelIsConnected(o) && !LocalChannelHasError(o); ++i) {
    LocalChannelPoll(o);
    Sleep(1);
  }
  Str hello(NewAscii("hello from the child"));
  LocalChannelWrite(o, hello.h());
  std::string answer;
  // The answer is gathered piece by piece, since a pipe read may return part of what was written.
  for (int i = 0; i < 5000 && answer != "welcome"; ++i) {
    LocalChannelPoll(o);
    StringRecord* got = LocalChannelReadAll(o, nullptr);
    answer += BytesOf(got);
    StringRelease(got);
    Sleep(1);
  }
  // Leaves at once with the code the parent checks, without going back to the test runner.
  ExitProcess(answer == "welcome" ? 0 : 3);
}

TEST_F(LocalChannelTest, AnotherProcessTalksOverTheChannel) {
  const std::string name = UniqueName();
  g_server = Make(name);
  LocalChannelListen(g_server);
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  // The child gets a copy of this process's environment, so the name must be set before it starts.
  // It is removed again afterwards, so the child's test stays skipped here.
  SetEnvironmentVariableW(L"RTL_CHANNEL_CHILD_PIPE", std::wstring(name.begin(), name.end()).c_str());
  std::wstring command =
      std::wstring(L"\"") + exe + L"\" --gtest_filter=LocalChannelChild.TalksToTheParent";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // The command line is passed as a writable buffer because CreateProcessW may change it in place.
  ASSERT_TRUE(CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi));
  SetEnvironmentVariableW(L"RTL_CHANNEL_CHILD_PIPE", nullptr);
  std::string received;
  for (int i = 0; i < 10000 && received != "hello from the child"; ++i) {
    LocalChannelPoll(g_server);
    StringRecord* got = LocalChannelReadAll(g_server, nullptr);
    received += BytesOf(got);
    StringRelease(got);
    Sleep(1);
  }
  // A wrong greeting is recorded without stopping, so the child is still answered and waited for.
  EXPECT_EQ(received, "hello from the child");
  Str welcome(NewAscii("welcome"));
  LocalChannelWrite(g_server, welcome.h());
  // Polling goes on for a while after the write, so the answer leaves this end before the wait for
  // the child begins.
  for (int i = 0; i < 200; ++i) {
    LocalChannelPollAndFlush(g_server);
    Sleep(1);
  }
  // The channel is closed only after the child has ended, so the close cannot cut off an answer
  // still on its way.
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  // Starts at 9, which is neither of the child's codes 0 and 3, so a failed query cannot look like
  // success.
  DWORD exitCode = 9;
  GetExitCodeProcess(pi.hProcess, &exitCode);
  EXPECT_EQ(exitCode, 0u) << "the child got the answer";
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  LocalChannelClose(g_server);
  ObjectRelease(g_server);
}

}  // namespace
