// Start-up at the size of a real application: ApplicationStart of the DLL
// on a module whose code image holds thousands of classes and about twenty
// fix-ups per class, timed up to the first instructions of the image's code
// and again once that code has registered its classes, against copying the
// sections and applying the relocations alone.
//
// ApplicationStart runs once per process (the class list and the main image
// are the process's), so every timed start is a child process of this
// program: `bench_startup --child <module>` loads the DLL and the module and
// prints how long the start took. The image's code reads the clock itself
// (QueryPerformanceCounter through a fix-up into kernel32) into two words of
// its data section, which the child reads back through the DLL.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "tools/imagetool/image_writer.h"

namespace {

using imagetool::CodeWriter;
using imagetool::ImageWriter;

// Offsets of the RuntimeClass record the generated code fills.
constexpr uint32_t kClassParent = 4, kClassName = 8, kClassInstanceSize = 12,
                   kClassMethodCount = 44, kClassMethods = 48, kClassEventCount = 52,
                   kClassEvents = 56, kClassInterfaceCount = 76, kClassInterfaces = 80;
constexpr uint32_t kClassRecord = 80, kInterfaceEntry = 12, kEventEntry = 24, kMethodEntry = 28;

struct BuiltImage {
  std::vector<uint8_t> bytes;
  uint32_t fixups = 0;
  uint32_t clockAtEntry = 0, clockRegistered = 0;  // data offsets of the two clock readings
};

uint32_t PutClass(ImageWriter& w, uint32_t interfaces) {
  w.AlignData(8);
  std::vector<uint8_t> zero(kClassRecord + interfaces * kInterfaceEntry, 0);
  return w.AddData(zero.data(), zero.size());
}

void SetData32(ImageWriter& w, uint32_t at, uint32_t v) { imagetool::Set32(w.data(), at, v); }

// An image of `classes` classes: chains of up to four classes (each class
// with the events of its parents and one of its own, one method whose body
// refers to constant strings, records, library entry points and another
// DLL), every twentieth class an interface the next ones implement, and a
// few classes that take over descriptors of the library. Its code fills the
// pointers of the class records, registers every class and returns 0.
BuiltImage BuildImage(int classes) {
  ImageWriter w;
  CodeWriter& c = w.code();
  static const char* const kEvents[] = {"Open", "Close", "Action", "Paint", "KeyDown",
                                        "MouseUp", "Changed", "Timer"};
  static const char* const kDescribed[] = {"Date", "EndOfLine", "LocaleObject",
                                           "TextEncodingObject"};
  BuiltImage built;
  built.clockAtEntry = w.AddData32(0);
  w.AddData32(0);
  built.clockRegistered = w.AddData32(0);
  w.AddData32(0);
  uint32_t eventNames[8];
  for (int i = 0; i < 8; ++i) eventNames[i] = w.AddCString(kEvents[i]);
  const uint32_t methodName = w.AddCString("Constructor");
  const uint32_t signature = w.AddCString("i4i4");

  struct Planned {
    uint32_t record, name, events, eventCount, methods, text, buffer;
    int parent, iface;
  };
  std::vector<Planned> plan(static_cast<size_t>(classes));
  for (int i = 0; i < classes; ++i) {
    Planned& p = plan[size_t(i)];
    const bool isInterface = i % 20 == 0;
    p.parent = i % 4 == 0 ? -1 : i - 1;
    p.iface = isInterface ? -1 : i - i % 20;
    char name[32];
    // Roots that are no interface: their descriptors have no parent either.
    if (i % 4 == 0 && !isInterface && i / 4 <= 4)
      std::snprintf(name, sizeof name, "%s", kDescribed[i / 4 - 1]);
    else
      std::snprintf(name, sizeof name, "AppClass%05d", i);
    p.name = w.AddCString(name);
    p.record = PutClass(w, p.iface >= 0 ? 1 : 0);
    p.eventCount = p.parent >= 0 ? plan[size_t(p.parent)].eventCount + 1 : 1;
    std::vector<uint8_t> zero(p.eventCount * kEventEntry + kMethodEntry, 0);
    w.AlignData(4);
    p.events = w.AddData(zero.data(), zero.size());
    p.methods = p.events + p.eventCount * kEventEntry;
    p.text = w.AddConstString(name);
    w.AlignData(4);
    std::vector<uint8_t> record(32, 0);
    p.buffer = w.AddData(record.data(), record.size());
    SetData32(w, p.record + kClassInstanceSize, 24 + 4 * uint32_t(i % 3));
    SetData32(w, p.record + kClassEventCount, p.eventCount);
    SetData32(w, p.record + kClassMethodCount, 1);
    SetData32(w, p.record + kClassInterfaceCount, p.iface >= 0 ? 1 : 0);
  }

  // Code offset 0: the entry.
  c.PushEbp();
  c.MovEbpEsp();
  c.PushDataAddress(built.clockAtEntry);
  c.ExtCall("kernel32.dll", "QueryPerformanceCounter");
  const size_t callRegister = c.size() + 1;
  c.CallRel32(0);
  c.PushDataAddress(built.clockRegistered);
  c.ExtCall("kernel32.dll", "QueryPerformanceCounter");
  c.XorEaxEax();
  c.Leave();
  c.Ret();

  // The methods: never run at start-up, but their fix-ups are applied.
  std::vector<uint32_t> bodies(static_cast<size_t>(classes));
  for (int i = 0; i < classes; ++i) {
    const Planned& p = plan[size_t(i)];
    bodies[size_t(i)] = uint32_t(c.size());
    c.PushEbp();
    c.MovEbpEsp();
    c.PushConstString(p.text);
    c.Byte(0x68);
    c.Record24Ref(p.buffer);
    c.Byte(0x68);
    c.DataRef(p.record, true);
    c.CallLib(i % 2 ? "ObjectIsA" : "StringConcat");
    c.AddEsp(12);
    if (i % 8 == 0) c.ExtCall("kernel32.dll", "GetTickCount");
    c.Leave();
    c.Ret();
  }

  // The registration: what generated code does before any class is used.
  c.PatchRel32(callRegister, c.size());
  for (int i = 0; i < classes; ++i) {
    const Planned& p = plan[size_t(i)];
    c.MovDataWordAddress(p.record + kClassName, p.name);
    if (p.parent >= 0)
      c.MovDataWordAddress(p.record + kClassParent, plan[size_t(p.parent)].record);
    c.MovDataWordAddress(p.record + kClassEvents, p.events);
    for (uint32_t e = 0; e < p.eventCount; ++e)
      c.MovDataWordAddress(p.events + e * kEventEntry, eventNames[(uint32_t(i) - p.eventCount + 1 + e) % 8]);
    c.MovDataWordAddress(p.record + kClassMethods, p.methods);
    c.MovDataWordAddress(p.methods, methodName);
    if (i % 2 == 0) c.MovDataWordAddress(p.methods + 16, signature);
    c.MovDataWordAddress(p.methods + 20, bodies[size_t(i)], true);
    if (p.iface >= 0)
      c.MovDataWordAddress(p.record + kClassInterfaces, plan[size_t(p.iface)].record);
    c.PushDataAddress(p.record);
    c.CallLib("ClassRegister");
    c.AddEsp(4);
  }
  c.Ret();

  for (int i = 0; i < classes; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "AppClass%05d.Constructor", i);
    w.AddSymbol(bodies[size_t(i)], name);
  }
  w.AddResource(imagetool::FourCC("TEXT"), 128, "", std::vector<uint8_t>(64, 'x'));
  w.AddText("Start-up benchmark", 0x08000100);

  built.bytes = w.Serialize();
  // Count the records of the fix-up section as the loader walks them.
  const auto sections = w.Sections();
  const std::vector<uint8_t>& f = sections[imagetool::kFixups];
  for (size_t at = 0; at < f.size();) {
    const uint8_t kind = f[at++];
    if (kind == 1) {
      at += 5;
      at += f[at] + 2u;
    } else if (kind == 4) {
      at += 4;
      at += f[at] + 2u;
      at += f[at] + 2u;
    } else {
      at += 4;
    }
    ++built.fixups;
  }
  return built;
}

// ---- The baseline: the sections copied, the relocations applied --------------------

uint32_t Read32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Write32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void PatchChainTo(uint8_t* code, uint32_t head, uint32_t target, bool relative) {
  for (uint32_t site = head; site != 0;) {
    const uint32_t next = Read32(code + site);
    Write32(code + site, relative ? target - (uint32_t(uintptr_t(code)) + site + 4) : target);
    site = next;
  }
}

int g_stubCalled = 0;
void Stub() { ++g_stubCalled; }

// Copies the six sections out of `image` into memory allocated as the loader
// allocates it and applies every fix-up with its target already known.
// Returns a checksum so that nothing is optimised away.
uint32_t CopyAndRelocate(const std::vector<uint8_t>& image) {
  uint8_t* sections[6] = {};
  uint32_t sizes[6] = {};
  size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    sizes[i] = Read32(image.data() + at);
    at += 4;
    sections[i] = i == 0 ? static_cast<uint8_t*>(VirtualAlloc(nullptr, sizes[i] ? sizes[i] : 4096,
                                                              MEM_COMMIT | MEM_RESERVE,
                                                              PAGE_EXECUTE_READWRITE))
                         : static_cast<uint8_t*>(std::malloc(sizes[i] ? sizes[i] : 1));
    std::memcpy(sections[i], image.data() + at, sizes[i]);
    at += sizes[i];
  }
  uint8_t* code = sections[0];
  const uint32_t codeBase = uint32_t(uintptr_t(code));
  const uint32_t dataBase = uint32_t(uintptr_t(sections[1]));
  const uint32_t target = uint32_t(uintptr_t(&Stub));
  const uint8_t* f = sections[2];
  for (uint32_t p = 0; p < sizes[2];) {
    const uint8_t kind = f[p++];
    if (kind == 1) {
      const bool relative = f[p] == 1;
      const uint32_t head = Read32(f + p + 1);
      p += 5;
      p += f[p] + 2u;
      PatchChainTo(code, head, target, relative);
    } else if (kind == 4) {
      const uint32_t head = Read32(f + p);
      p += 4;
      p += f[p] + 2u;
      p += f[p] + 2u;
      PatchChainTo(code, head, target, true);
    } else {
      uint8_t* word = code + Read32(f + p);
      p += 4;
      const uint32_t value = Read32(word);
      if (kind == 3) {
        Write32(word, value + codeBase);
      } else {
        Write32(word, value + dataBase);
        if (kind == 5 || kind == 6) {
          uint8_t* buffer = sections[1] + value + 4;
          if (Read32(buffer) == 0) Write32(buffer, value + dataBase + (kind == 5 ? 24 : 20));
        }
      }
    }
  }
  uint32_t sum = Read32(code + 4);
  VirtualFree(code, 0, MEM_RELEASE);
  for (int i = 1; i < 6; ++i) std::free(sections[i]);
  return sum;
}

// ---- The child: one start ---------------------------------------------------------

int RunChild(const wchar_t* modulePath) {
  HMODULE library = LoadLibraryW(RTL_DLL_FILE);
  HMODULE module = LoadLibraryW(modulePath);
  if (!library || !module) return 90;
  using Start = int32_t(__cdecl*)(void*);
  using MainImage = void*(__cdecl*)();
  using DataBase = uint8_t*(__cdecl*)(void*);
  auto start = reinterpret_cast<Start>(reinterpret_cast<void*>(GetProcAddress(library, "ApplicationStart")));
  auto mainImage =
      reinterpret_cast<MainImage>(reinterpret_cast<void*>(GetProcAddress(library, "MainCodeImage")));
  auto dataBase = reinterpret_cast<DataBase>(
      reinterpret_cast<void*>(GetProcAddress(library, "CodeImageDataBase")));
  if (!start || !mainImage || !dataBase) return 91;
  LARGE_INTEGER frequency, before;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&before);
  const int32_t result = start(module);
  if (result != 0) return 92;
  // The clock readings sit at data offsets 0 and 8 of every image BuildImage writes.
  const uint8_t* data = dataBase(mainImage());
  int64_t entry, registered;
  std::memcpy(&entry, data + 0, 8);
  std::memcpy(&registered, data + 8, 8);
  std::printf("%.9f %.9f\n", double(entry - before.QuadPart) / double(frequency.QuadPart),
              double(registered - before.QuadPart) / double(frequency.QuadPart));
  return 0;
}

std::wstring OwnPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring Beside(const wchar_t* name) {
  std::wstring own = OwnPath();
  return own.substr(0, own.rfind(L'\\') + 1) + name;
}

// Runs one child start; false when it failed. `entry` and `registered` are
// seconds from the call of ApplicationStart.
bool TimeOneStart(const std::wstring& module, double& entry, double& registered) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW info{};
  info.cb = sizeof info;
  info.dwFlags = STARTF_USESTDHANDLES;
  info.hStdOutput = write;
  info.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  info.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + OwnPath() + L"\" --child \"" + module + L"\"";
  const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &info, &process);
  CloseHandle(write);
  if (!started) {
    CloseHandle(read);
    return false;
  }
  std::string output;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got) output.append(buffer, got);
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read);
  if (code != 0) {
    std::fprintf(stderr, "start-up child failed (%lu): %s\n", code, output.c_str());
    return false;
  }
  return std::sscanf(output.c_str(), "%lf %lf", &entry, &registered) == 2;
}

std::vector<uint8_t> ReadAll(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Figures {
  double entry = 1e30, registered = 1e30, baseline = 1e30;
  uint32_t fixups = 0;
};

Figures Measure(int classes, const std::vector<uint8_t>& fixture, int starts) {
  Figures f;
  BuiltImage built = BuildImage(classes);
  f.fixups = built.fixups;
  std::vector<uint8_t> module = fixture;
  if (!imagetool::AttachImage(module, built.bytes)) {
    std::fprintf(stderr, "the fixture module has no placeholder resource\n");
    std::exit(1);
  }
  wchar_t folder[MAX_PATH];
  GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"bench_startup_" + std::to_wstring(classes) +
                            L"_" + std::to_wstring(GetCurrentProcessId()) + L".dll";
  std::ofstream(path.c_str(), std::ios::binary)
      .write(reinterpret_cast<const char*>(module.data()), std::streamsize(module.size()));
  for (int r = 0; r < starts; ++r) {
    double entry = 0, registered = 0;
    if (!TimeOneStart(path, entry, registered)) {
      DeleteFileW(path.c_str());
      std::exit(1);
    }
    f.entry = std::min(f.entry, entry);
    f.registered = std::min(f.registered, registered);
  }
  DeleteFileW(path.c_str());
  volatile uint32_t sink = 0;
  f.baseline = BestSeconds(3 * starts, [&] { sink = sink + CopyAndRelocate(built.bytes); });
  return f;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && std::wcscmp(argv[1], L"--child") == 0) return RunChild(argv[2]);
  const std::vector<uint8_t> fixture = ReadAll(Beside(L"image_fixture.dll"));
  if (fixture.empty()) {
    std::fprintf(stderr, "image_fixture.dll is built beside the benchmarks\n");
    return 1;
  }
  const int kStarts = 7;
  std::printf("start-up: ApplicationStart to the image's first instructions, and to its "
              "classes registered,\nagainst copying the sections and applying the "
              "relocations alone (best of %d starts)\n",
              kStarts);
  std::printf("%8s %8s %12s %12s %12s %8s %8s\n", "classes", "fix-ups", "baseline ms",
              "entry ms", "registered ms", "entry x", "reg. x");
  Figures small = Measure(1000, fixture, kStarts);
  Figures large = Measure(5000, fixture, kStarts);
  for (const auto& [classes, f] : {std::pair{1000, small}, std::pair{5000, large}})
    std::printf("%8d %8u %12.3f %12.3f %12.3f %8.2f %8.2f\n", classes, f.fixups,
                f.baseline * 1e3, f.entry * 1e3, f.registered * 1e3, f.entry / f.baseline,
                f.registered / f.baseline);
  // 1.0 is linear; above it, each class costs more in the larger image.
  std::printf("growth from 1,000 to 5,000 classes, per class (1 = linear): entry %.2f, "
              "registered %.2f, baseline %.2f\n",
              large.entry / small.entry / 5, large.registered / small.registered / 5,
              large.baseline / small.baseline / 5);
  BenchRecord("start-up 5,000 classes", large.entry / large.baseline, 3);
  BenchRecord("start-up 5,000 classes, registered", large.registered / large.baseline, 3);
  return 0;
}
