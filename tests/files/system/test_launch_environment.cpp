// Radix texts of values, the numeric-literal test, launching through the
// launch hook, environment variables, the command line, IPv4 texts and the
// network interfaces over a fake network layer.
#include "files/system/launch_environment.h"

#include <windows.h>

#include <string>

#include "core/strings/string_core.h"
#include "files/native/native_shell_hooks.h"
#include "files/system/network_interfaces.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "values/variants/variant.h"
#include "values/variants/variant_services.h"

namespace {

// Checks the text forms of numbers and addresses, and the calls that reach the shell, the
// environment and the network. The shell and the network layer are replaced by functions in this
// file that record calls or give fixed answers, so no document is opened and the results do not
// depend on the machine. Both replacements are installed through a setter, and the test that
// installs one must put the saved one back at its end. The environment test, in contrast, uses the
// real process environment and command line.
class LaunchEnvironmentTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    // The class reference keeps its name for the process.
    NetworkInterfaceClassRef();
    // The base set-up comes last, so the class reference already exists when it runs and does not
    // count as something the test left behind.
    LeakCheckedTest::SetUp();
  }
};

TEST(NumericLiterals, Classes) {
  struct Row {
    const char* text;
    // 0 means not a literal, 1 a whole number in decimal or with a radix prefix, and 2 a number
    // with a point or exponent, or one too large for a signed 64-bit integer. So
    // 9223372036854775807 gives 1 and the next number gives 2. A bare "&h" still counts as 1, and
    // signs and spaces are refused.
    int32_t expected;
  } rows[] = {
      {"&hFF", 1}, {"&h", 1},     {"&HfF", 1},   {"&hG", 0},   {"&o17", 1},  {"&o78", 0},
      {"&b101", 1}, {"&b102", 0}, {"&x1", 0},    {"&", 0},     {"12", 1},    {"00", 1},
      {"12.5", 2}, {"12.", 2},    {".5", 2},     {"1e3", 2},   {"1E-3", 2},  {"1e", 0},
      {"1e+", 0},  {".", 0},      {"-1", 0},     {"+1", 0},    {"1 ", 0},    {" 1", 0},
      {"1.2.3", 0}, {"", 0},      {"abc", 0},    {"9223372036854775807", 1},
      {"9223372036854775808", 2}, {"123456789012345678901234567890", 2}, {".e5", 0},
  };
  for (const Row& row : rows) {
    Str text(row.text, Encoding::ASCII);
    EXPECT_EQ(NumericLiteralTest(text.h()), row.expected) << '"' << row.text << '"';
  }
  EXPECT_EQ(NumericLiteralTest(nullptr), 0);
}

TEST_F(LaunchEnvironmentTest, RadixTextsByTypeCode) {
  RaiseCapture raises;
  struct Row {
    // The row owns its value, which the loop releases after use.
    VariantValue value;
    const char* hex;  // null: no text
    const char* why;
  } rows[] = {
      {VariantMakeInt32(-1), "FFFFFFFF", "32 bits"},
      {VariantMakeInt64(-1), "FFFFFFFFFFFFFFFF", "64 bits"},
      {VariantMakeInt64(0x123456789), "123456789", "a wide value"},
      {VariantMakeBoolean(1), nullptr, "a Boolean has none"},
      {VariantMakeDouble(2.5), nullptr, "a double has none"},
  };
  for (const Row& row : rows) {
    Str hex(ValueToHexText(row.value));
    if (row.hex) EXPECT_EQ(hex.bytes(), row.hex) << row.why;
    else EXPECT_EQ(hex.get(), nullptr) << row.why;
    VariantRelease(row.value);
  }
  // 255 is 3 * 64 + 7 * 8 + 7, hence 377 in octal, and eight set bits in binary.
  Str digits("255", Encoding::ASCII);
  VariantValue number = VariantFromString(digits.get());
  Str octal(ValueToOctalText(number));
  Str binary(ValueToBinaryText(number));
  EXPECT_EQ(octal.bytes(), "377") << "a numeric string converts";
  EXPECT_EQ(binary.bytes(), "11111111");
  VariantRelease(number);
  // This covers the table too: a Boolean or a double gives no text without raising anything. The
  // text "twelve" below also gives none, but raises an exception.
  EXPECT_EQ(raises.count(), 0u);

  Str word("twelve", Encoding::ASCII);
  VariantValue text = VariantFromString(word.get());
  EXPECT_EQ(ValueToHexText(text), nullptr);
  EXPECT_EQ(raises.lastClassName(), "TypeMismatchException");
  VariantRelease(text);
}

struct Launch {
  std::u16string verb, file;
  bool parameters = false;
  // -1 differs from the value the test expects, so a launch that never stored it would be noticed.
  int32_t show = -1;
  int calls = 0;
};
Launch g_launch;
// Stands in for the shell. The texts are copied so the test can look at them after the call, and
// `verb` and `file` must not be null because strings are built from them. For the parameters only
// their presence is kept. The result 42 lies above 32, the limit up to which the shell's values
// mean an error.
intptr_t FakeLaunch(const char16_t* verb, const char16_t* file, const char16_t* parameters,
                    int32_t show) {
  ++g_launch.calls;
  g_launch.verb = verb;
  g_launch.file = file;
  g_launch.parameters = parameters != nullptr;
  g_launch.show = show;
  return 42;
}

TEST_F(LaunchEnvironmentTest, DocumentLaunchGoesThroughTheHookAndNeverLaunchesNothing) {
  const FileLaunchHook saved = FileLaunchHookGet();
  FileLaunchHookSet(&FakeLaunch);
  g_launch = Launch{};
  // The two UTF-8 bytes C3 A9 must reach the hook as the single UTF-16 unit 00E9.
  Str url("https://example.org/\xC3\xA9", Encoding::UTF8);
  EXPECT_EQ(DocumentLaunch(url.h()), 42) << "the shell's value comes back";
  EXPECT_EQ(g_launch.verb, u"open");
  EXPECT_EQ(g_launch.file, u"https://example.org/\u00e9");
  EXPECT_FALSE(g_launch.parameters);
  EXPECT_EQ(g_launch.show, SW_SHOWNORMAL);

  Str empty("", Encoding::UTF8);
  // The hook returns 42, so a value of 32 or less also shows that the answer did not come from it.
  EXPECT_LE(DocumentLaunch(empty.h()), 32) << "an error value";
  EXPECT_LE(DocumentLaunch(nullptr), 32);
  EXPECT_EQ(g_launch.calls, 1) << "the empty text is not launched";
  // The earlier hook goes back so that later tests do not launch into this fake.
  FileLaunchHookSet(saved);
}

TEST_F(LaunchEnvironmentTest, EnvironmentRoundTrips) {
  // The name holds non-ASCII letters as well, so both name and value have to survive the
  // conversion to UTF-16 and back.
  Str name("APPRT_TEST_\xC3\xA9T\xC3\xA9", Encoding::UTF8);
  Str value("caf\xC3\xA9 \xE2\x82\xAC", Encoding::UTF8);
  EnvironmentVariableSet(name.h(), value.h());
  Str got(EnvironmentVariableGet(name.h()));
  EXPECT_EQ(got.bytes(), value.bytes());
  EXPECT_EQ(got.enc(), Encoding::UTF8);

  // Longer than the first buffer: read whole, never past it.
  Str longValue(std::string(5000, 'x') + "end", Encoding::ASCII);
  // The "end" after 5000 letters shows up a value that was cut short.
  EnvironmentVariableSet(name.h(), longValue.h());
  Str longGot(EnvironmentVariableGet(name.h()));
  EXPECT_EQ(longGot.bytes(), longValue.bytes());

  // A null value removes the variable. Reading it then gives an empty string, while a null name
  // below gives null, so callers can tell the two apart.
  EnvironmentVariableSet(name.h(), nullptr);
  Str gone(EnvironmentVariableGet(name.h()));
  EXPECT_EQ(gone.bytes(), "") << "unset: the empty string";
  EXPECT_NE(gone.get(), nullptr);
  EXPECT_EQ(EnvironmentVariableGet(nullptr), nullptr);
  EnvironmentVariableSet(nullptr, value.h());  // nothing happens

  Str line(CommandLineGet());
  // This ties the test to the name of its executable, which must contain this text.
  EXPECT_NE(line.bytes().find("files_system_launch_environment"), std::string::npos)
      << line.bytes();
  EXPECT_TRUE(OSIsVersion6OrLater());
}

TEST_F(LaunchEnvironmentTest, IPv4Texts) {
  struct Row {
    // The highest byte is the first number of the text: in 0xC0A80001, C0 is 192, A8 is 168, and
    // 00 and 01 follow.
    uint32_t address;
    const char* text;
  } rows[] = {
      {0xC0A80001, "192.168.0.1"},
      {0, "0.0.0.0"},
      {0xFFFFFFFF, "255.255.255.255"},
      {0x7F000001, "127.0.0.1"},
      {0x0A000100, "10.0.1.0"},
  };
  for (const Row& row : rows) {
    Str text(IPv4ToText(row.address));
    EXPECT_EQ(text.bytes(), row.text);
    Str ascii(IPv4TextAscii(row.address));
    EXPECT_EQ(ascii.bytes(), row.text);
    EXPECT_EQ(ascii.enc(), Encoding::ASCII);
  }
}

int g_layerCalls = 0;
// Reports a total of two whatever the capacity, but copies no more entries than fit. A caller can
// thus learn the count first and make room afterwards. The two entries fill opposite ones of the
// third and fourth fields, so mixing those up would give 0.0.0.0.
int32_t TwoInterfaces(NetworkInterfaceEntry* entries, int32_t capacity, int32_t* total) {
  ++g_layerCalls;
  static const NetworkInterfaceEntry kEntries[2] = {
      {0xC0A80002, 0xFFFFFF00, 0xC0A80001, 0, "first"},
      {0x0A000005, 0xFF000000, 0, 0x0A000001, "second"},
  };
  *total = 2;
  const int32_t n = capacity < 2 ? capacity : 2;
  for (int32_t i = 0; i < n; ++i) entries[i] = kEntries[i];
  return n;
}

TEST_F(LaunchEnvironmentTest, NetworkInterfacesAndTheirBounds) {
  const NetworkLayer fake = {&TwoInterfaces};
  const NetworkLayer saved = NetworkLayerSet(&fake);
  RaiseCapture raises;
  EXPECT_EQ(NetworkInterfaceCount(), 2);

  // Indexes start at 0, so 1 is the second entry.
  RuntimeObject* second = NetworkInterfaceGet(1);
  ASSERT_NE(second, nullptr);
  Str address(NetworkInterfaceAddress(second));
  Str mask(NetworkInterfaceMask(second));
  Str dhcp(NetworkInterfaceDhcpServer(second));
  Str name(NetworkInterfaceName(second));
  EXPECT_EQ(address.bytes(), "10.0.0.5");
  EXPECT_EQ(mask.bytes(), "255.0.0.0");
  EXPECT_EQ(dhcp.bytes(), "10.0.0.1");
  EXPECT_EQ(name.bytes(), "second");
  ObjectRelease(second);

  RuntimeObject* none = NetworkInterfaceGet(-1);
  ASSERT_NE(none, nullptr) << "-1 is the object of no interface";
  // The count is cleared after the object is made, so it covers just the two accessor calls below.
  g_layerCalls = 0;
  Str noAddress(NetworkInterfaceAddress(none));
  Str noName(NetworkInterfaceName(none));
  EXPECT_EQ(noAddress.bytes(), "0.0.0.0");
  EXPECT_EQ(noName.bytes(), "");
  EXPECT_EQ(g_layerCalls, 0) << "the layer is never asked about -1";
  ObjectRelease(none);
  EXPECT_EQ(raises.count(), 0u);

  // With two interfaces -1, 0 and 1 are accepted, so these are the nearest values outside on
  // either side. Both must raise and return null.
  for (int32_t index : {-2, 2}) {
    raises.clear();
    EXPECT_EQ(NetworkInterfaceGet(index), nullptr) << index;
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << index;
  }
  NetworkLayerSet(&saved);
}

TEST_F(LaunchEnvironmentTest, NullInterfaceIsAFailedCheck) {
  // One failed check is expected from each of the two calls below, so the number must change if a
  // call is added.
  ExpectChecks(2);
  EXPECT_EQ(NetworkInterfaceAddress(nullptr), nullptr);
  EXPECT_EQ(NetworkInterfaceName(nullptr), nullptr);
}

TEST(ReservedQueries, AnswerZeroWhateverTheOutWordsHeld) {
  int32_t a = 0x5A5A5A5A;
  EXPECT_EQ(ReservedQueryA(&a), 0);
  EXPECT_EQ(a, 0);
  int32_t b[3] = {-1, 7, 0x7FFFFFFF};
  ReservedQueryB(&b[0], &b[1], &b[2]);
  // The OR is 0 only if the three words are 0, whatever they held before.
  EXPECT_EQ(b[0] | b[1] | b[2], 0);
  // Compiled code may pass no address for a word it does not want.
  EXPECT_EQ(ReservedQueryA(nullptr), 0);
  // The earlier call cleared this word, so it is set again to show that it is still written when
  // its neighbours are null.
  b[1] = 9;
  ReservedQueryB(nullptr, &b[1], nullptr);
  EXPECT_EQ(b[1], 0);
}

}  // namespace
