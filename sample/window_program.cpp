#include "sample/window_program.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/pattern/control_names.h"
#include "plugins/engines/sqlite/sqlite_engine.h"
#include "plugins/plugin_interface.h"
#include "shell/app/shell_names.h"

namespace sample {
namespace {

using imagetool::CodeWriter;
using imagetool::ImageWriter;
using A = CodeWriter::Arg;

constexpr uint8_t kJz = 4, kJnz = 5, kJl = 0xC, kJle = 0xE;
constexpr uint32_t kObjectHeaderSize = 24;
constexpr uint32_t kClassRecordSize = 80;
constexpr uint32_t kSlotSize = 24;
constexpr uint32_t kSlotHandler = 16;
constexpr uint32_t kObjectSlots = 8;
constexpr uint32_t kMethodSize = 28;

// A class the application brings, laid out in the data section the way a
// compiler lays out its class records; the pointers inside are filled by
// the registration code (the loader fixes up code words only).
struct AppClass {
  std::string name;
  int parent;  // index into the class list, or -1
  std::vector<std::string> events;
  uint32_t record = 0, slots = 0, nameText = 0;
  std::vector<uint32_t> eventTexts;
  uint32_t instanceSize = kObjectHeaderSize;
  // One named method at most (the rectangle's constructor).
  std::string methodName, methodSignature;
  uint32_t methodFlags = 0, methods = 0, methodNameText = 0, methodSignatureText = 0;
  size_t method = 0;
};

// A tiny movie: an uncompressed AVI of three 8 x 8 frames at one a second,
// each frame one colour (0xRRGGBB). 32-bit frames, which the platform's
// AVI device draws exactly.
std::vector<uint8_t> TinyMovie(const std::vector<uint32_t>& colours) {
  using imagetool::Put16;
  using imagetool::Put32;
  constexpr uint32_t kSide = 8, kFrameBytes = kSide * kSide * 4;
  auto fourcc = [](std::vector<uint8_t>& out, const char (&s)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s[i]));
  };
  auto chunk = [&](std::vector<uint8_t>& out, const char (&id)[5], const std::vector<uint8_t>& body) {
    fourcc(out, id);
    Put32(out, uint32_t(body.size()));
    for (uint8_t byte : body) out.push_back(byte);
  };
  auto list = [&](std::vector<uint8_t>& out, const char (&kind)[5], const std::vector<uint8_t>& body) {
    std::vector<uint8_t> inner;
    fourcc(inner, kind);
    for (uint8_t byte : body) inner.push_back(byte);
    chunk(out, "LIST", inner);
  };
  const uint32_t frames = uint32_t(colours.size());
  std::vector<uint8_t> avih;
  for (uint32_t v : {1000000u, kFrameBytes, 0u, 0x10u /* has an index */, frames, 0u, 1u,
                     kFrameBytes, kSide, kSide, 0u, 0u, 0u, 0u})
    Put32(avih, v);
  std::vector<uint8_t> strh;
  fourcc(strh, "vids");
  fourcc(strh, "DIB ");
  for (uint32_t v : {0u, 0u, 0u, 1u, 1u, 0u, frames, kFrameBytes, 0xFFFFFFFFu, 0u}) Put32(strh, v);
  for (uint16_t v : {uint16_t(0), uint16_t(0), uint16_t(kSide), uint16_t(kSide)}) Put16(strh, v);
  std::vector<uint8_t> strf;
  for (uint32_t v : {40u, kSide, kSide}) Put32(strf, v);
  Put16(strf, 1);
  Put16(strf, 32);
  for (uint32_t v : {0u, kFrameBytes, 0u, 0u, 0u, 0u}) Put32(strf, v);
  std::vector<uint8_t> strl, hdrl, movi, index;
  chunk(strl, "strh", strh);
  chunk(strl, "strf", strf);
  chunk(hdrl, "avih", avih);
  list(hdrl, "strl", strl);
  for (uint32_t colour : colours) {
    std::vector<uint8_t> bits;
    for (uint32_t p = 0; p < kSide * kSide; ++p) Put32(bits, colour & 0xFFFFFF);
    // Index offsets count from the "movi" word.
    fourcc(index, "00db");
    Put32(index, 0x10);  // a key frame
    Put32(index, uint32_t(4 + movi.size()));
    Put32(index, kFrameBytes);
    chunk(movi, "00db", bits);
  }
  std::vector<uint8_t> body;
  fourcc(body, "AVI ");
  list(body, "hdrl", hdrl);
  list(body, "movi", movi);
  chunk(body, "idx1", index);
  std::vector<uint8_t> file;
  chunk(file, "RIFF", body);
  return file;
}

class Program {
 public:
  explicit Program(ImageWriter& w) : w_(w), c_(w.code()) {}

  size_t Write();

 private:
  // ---- Data ----
  uint32_t Var(uint32_t initial = 0) {
    w_.AlignData(4);
    return w_.AddData32(initial);
  }
  uint32_t Str(const std::string& text) { return w_.AddConstString(text); }
  uint32_t Text(const std::string& text) { return w_.AddCString(text); }

  // ---- Code structure ----
  size_t Begin(const std::string& name, uint8_t locals = 0) {
    const size_t at = c_.size();
    w_.AddSymbol(uint32_t(at), name);
    c_.PushEbp();
    c_.MovEbpEsp();
    if (locals) c_.SubEsp(locals);
    return at;
  }
  void End() {
    c_.Leave();
    c_.Ret();
  }
  size_t Jump(uint8_t condition) { return c_.JccRel32(condition); }
  size_t Jump() {
    c_.JmpRel32(c_.size());
    return c_.size() - 4;
  }
  void Here(size_t site) { c_.PatchRel32(site, c_.size()); }
  void Call(size_t target, std::initializer_list<A> args) {
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) c_.Push(*it);
    c_.CallRel32(target);
    if (args.size()) c_.AddEsp(uint8_t(4 * args.size()));
  }
  void Printf(uint32_t format, std::initializer_list<A> rest = {}) {
    std::vector<A> args{A::DataAddress(format)};
    args.insert(args.end(), rest.begin(), rest.end());
    for (auto it = args.rbegin(); it != args.rend(); ++it) c_.Push(*it);
    c_.ExtCall("msvcrt.dll", "printf");
    c_.AddEsp(uint8_t(4 * args.size()));
    // Redirected output is buffered: a line must be out before the next
    // page shows (the screenshot script waits for it).
    c_.ExtCall("msvcrt.dll", "fflush", {A::Imm(0)});
  }

  // ---- Classes ----
  void MakeClasses();
  int ClassIndex(const std::string& name) const {
    for (size_t i = 0; i < classes_.size(); ++i)
      if (classes_[i].name == name) return int(i);
    return -1;
  }
  // A misspelt class or event would make an image that runs the wrong
  // handler: the writer stops instead.
  const AppClass& Class(const std::string& name) const {
    const int at = ClassIndex(name);
    if (at < 0) Stop("no class " + name);
    return classes_[size_t(at)];
  }
  uint32_t ClassRecord(const std::string& name) const { return Class(name).record; }
  // The 0-based slot of the first event of that name in the class's table
  // (its parents' events first), as the compiler numbers them.
  uint32_t Slot(const std::string& cls, const std::string& event) const {
    const AppClass& k = Class(cls);
    for (size_t i = 0; i < k.events.size(); ++i)
      if (k.events[i] == event) return uint32_t(i);
    Stop("no event " + event + " in " + cls);
  }
  [[noreturn]] static void Stop(const std::string& why) {
    std::fprintf(stderr, "sample_image: %s\n", why.c_str());
    std::exit(1);
  }
  size_t WriteRegistration();
  // The object in `object` gets `handler` for its event: every object has a
  // copy of its class's slot table.
  void Handle(uint32_t object, const std::string& cls, const std::string& event, size_t handler) {
    c_.MovEaxDataWord(object);
    c_.MovEaxEaxDisp(int8_t(kObjectSlots));
    c_.MovEaxDispCodeAddress(int32_t(Slot(cls, event) * kSlotSize + kSlotHandler),
                             uint32_t(handler));
  }

  // ---- Shared functions ----
  void WriteHelpers();
  void WriteHandlers();
  // A control named after its class and its number among the window's.
  void NewControl(uint32_t into, const std::string& cls, int left, int top, int width, int height,
                  int page);
  void Report(uint32_t family, uint32_t detail) {
    // eax holds the condition.
    Call(report_, {A::DataAddress(family), detail ? A::DataAddress(detail) : A::Imm(0), A::Eax()});
  }
  // eax = 1 when [word] >= v, else 0.
  void AtLeast(uint32_t word, uint32_t v) {
    c_.XorEaxEax();
    c_.CmpDataWordImm32(word, v);
    const size_t below = Jump(kJl);
    c_.MovEaxImm32(1);
    Here(below);
  }
  // eax = what `then` leaves in eax when eax == v, else 0.
  template <typename Then>
  void IfEaxIs(uint32_t v, Then then) {
    c_.CmpEaxImm32(v);
    const size_t other = Jump(kJnz);
    then();
    const size_t done = Jump();
    Here(other);
    c_.XorEaxEax();
    Here(done);
  }
  void Status(uint32_t text) { Call(setStatus_, {A::ConstString(text)}); }
  // The handler most events get: reads one text of the control through
  // `getter`, shows it after `prefix` in the status caption, counts the
  // event in `counter` and answers 0.
  size_t StatusHandler(const char* name, const char* getter, std::initializer_list<A> args,
                       const char* prefix, uint32_t counter) {
    const uint32_t text = Str(prefix);
    const size_t at = Begin(name);
    c_.CallLib(getter, args);
    Call(statusJoin_, {A::ConstString(text), A::Eax()});
    c_.IncDataWord(counter);
    c_.XorEaxEax();
    End();
    return at;
  }

  ImageWriter& w_;
  CodeWriter& c_;
  std::vector<AppClass> classes_;
  int controls_ = 0;

  // Globals.
  uint32_t app_ = 0, window_ = 0, tabs_ = 0, status_ = 0, failures_ = 0, worked_ = 0;
  uint32_t pause_ = 0, holder_ = 0, loop_ = 0, pumpLeft_ = 0;
  uint32_t push_ = 0, raise_ = 0, check_ = 0, radioA_ = 0, radioB_ = 0, popup_ = 0, list_ = 0;
  uint32_t canvas_ = 0, oval_ = 0, roundRect_ = 0, line_ = 0;
  uint32_t nameField_ = 0, codeField_ = 0, memoField_ = 0, styledField_ = 0;
  uint32_t textChanges_ = 0, rejections_ = 0, textChecks_ = 0;
  uint32_t player_ = 0, plays_ = 0, moviePath_ = 0;
  uint32_t alert_ = 0, alertPending_ = 0, pressed_ = 0, expandLoop_ = 0, listChecks_ = 0;
  uint32_t picture_ = 0, styled_ = 0, clipboard_ = 0;
  uint32_t menuBar_ = 0, copyItem_ = 0, contextItem_ = 0;
  uint32_t pushes_ = 0, caught_ = 0, checks_ = 0, radios_ = 0, tabChanges_ = 0, picks_ = 0;
  uint32_t selections_ = 0, menuHits_ = 0, paints_ = 0, ticks_ = 0;
  uint32_t timer_ = 0, timerTable_ = 0, timerPointer_ = 0, paintText_ = 0;
  uint32_t navigator_ = 0, personName_ = 0, personCity_ = 0, people_ = 0, connection_ = 0;
  uint32_t rowChanges_ = 0, navigatorChecks_ = 0;

  // Functions.
  size_t setStatus_ = 0, statusJoin_ = 0, report_ = 0, newControl_ = 0, pump_ = 0;
  size_t showPage_ = 0, announce_ = 0, register_ = 0;
  uint32_t pageLine_ = 0;
  size_t onPush_ = 0, onRaise_ = 0, onCheck_ = 0, onRadio_ = 0, onTabChange_ = 0, onPick_ = 0;
  size_t onSelect_ = 0, onContext_ = 0, onMenuCopy_ = 0, onMenuQuit_ = 0, onPaint_ = 0;
  size_t onTyped_ = 0, onRejected_ = 0, onPlay_ = 0, onExpand_ = 0, onRowChanged_ = 0;
  size_t timerAction_ = 0, timerNothing_ = 0;
};

void Program::MakeClasses() {
  auto add = [&](const std::string& name, int parent, std::vector<std::string> own) {
    AppClass k;
    k.name = name;
    k.parent = parent;
    if (parent >= 0) k.events = classes_[size_t(parent)].events;
    k.events.insert(k.events.end(), own.begin(), own.end());
    classes_.push_back(k);
  };
  add(kApplicationClassName, -1, {std::begin(kApplicationEventNames), std::end(kApplicationEventNames)});
  add(kWindowClassName, -1, {std::begin(kWindowEventNames), std::end(kWindowEventNames)});
  add("EmbeddedContainer", ClassIndex(kWindowClassName), {});
  add("MenuItem", -1, {"Action", "EnableMenu"});
  const int firstControl = int(classes_.size());
  for (int id = 0; id < kControlClassCount; ++id) {
    const ControlClassNames& n = kControlClassNames[id];
    add(n.name, n.parent == kNoParentClass ? -1 : firstControl + n.parent,
        std::vector<std::string>(n.events, n.events + n.eventCount));
  }
  // The rectangles of paint events: four Int32 fields after the header,
  // made by a constructor (left, top, width, height).
  add("Rect", -1, {});
  classes_.back().instanceSize = kObjectHeaderSize + 16;
  classes_.back().methodName = "Constructor";
  classes_.back().methodSignature = "Constructor|i4i4i4i4|";
  classes_.back().methodFlags = 1;  // a constructor
  for (AppClass& k : classes_) {
    k.nameText = Text(k.name);
    if (!k.methodName.empty()) {
      k.methodNameText = Text(k.methodName);
      k.methodSignatureText = Text(k.methodSignature);
    }
    for (const std::string& e : k.events) k.eventTexts.push_back(Text(e));
    k.record = w_.AlignData(8);
    for (uint32_t i = 0; i < kClassRecordSize; ++i) w_.data().push_back(0);
    imagetool::Set32(w_.data(), k.record + 12, k.instanceSize);
    imagetool::Set32(w_.data(), k.record + 52, uint32_t(k.events.size()));
    k.slots = w_.AlignData(8);
    for (uint32_t i = 0; i < kSlotSize * k.events.size(); ++i) w_.data().push_back(0);
    if (!k.methodName.empty()) {
      imagetool::Set32(w_.data(), k.record + 44, 1);
      k.methods = w_.AlignData(8);
      for (uint32_t i = 0; i < kMethodSize; ++i) w_.data().push_back(0);
      imagetool::Set32(w_.data(), k.methods + 4, k.methodFlags);
    }
  }
}

size_t Program::WriteRegistration() {
  const size_t at = Begin("RegisterClasses");
  for (const AppClass& k : classes_) {
    c_.MovDataWordAddress(k.record + 8, k.nameText);
    if (k.parent >= 0) c_.MovDataWordAddress(k.record + 4, classes_[size_t(k.parent)].record);
    if (!k.events.empty()) c_.MovDataWordAddress(k.record + 56, k.slots);
    for (size_t i = 0; i < k.events.size(); ++i)
      c_.MovDataWordAddress(k.slots + uint32_t(kSlotSize * i), k.eventTexts[i]);
    if (k.methods) {
      c_.MovDataWordAddress(k.record + 48, k.methods);
      c_.MovDataWordAddress(k.methods + 0, k.methodNameText);
      c_.MovDataWordAddress(k.methods + 16, k.methodSignatureText);
      c_.MovDataWordAddress(k.methods + 20, uint32_t(k.method), true);
    }
  }
  // Parents stand before their subclasses in the list.
  for (const AppClass& k : classes_) c_.CallLib("ClassRegister", {A::DataAddress(k.record)});
  c_.CallLib("ClassDescriptorsLink", {});
  End();
  return at;
}

void Program::WriteHelpers() {
  // void SetStatus(StringRecord* text): the caption at the foot of the window.
  setStatus_ = Begin("SetStatus");
  c_.CallLib("TextMouseCaptionSet", {A::DataWord(status_), A::Imm(0), A::FrameWord(8)});
  End();

  // void StatusJoin(StringRecord* prefix, StringRecord* piece): status =
  // prefix + piece; the piece's reference is the callee's.
  statusJoin_ = Begin("StatusJoin", 12);
  c_.MovEaxEbpDisp(8);
  c_.MovEbpDispEax(-4);
  c_.MovEaxEbpDisp(12);
  c_.MovEbpDispEax(-8);
  c_.MovEbpDispImm32(-12, 0);
  c_.CallLib("StringConcat", {A::FrameAddress(-12), A::FrameAddress(-4), A::FrameAddress(-8)});
  Call(setStatus_, {A::FrameWord(-12)});
  c_.CallLib("StringRelease", {A::FrameWord(-8)});
  c_.CallLib("StringRelease", {A::FrameWord(-12)});
  End();

  // void Report(const char* family, const char* detail, int worked): one
  // line per family; without a detail, the status caption says what the
  // family did.
  const uint32_t okLine = Text("  ok      %-30s %s\n");
  const uint32_t failedLine = Text("  FAILED  %s\n");
  report_ = Begin("Report", 8);
  c_.MovEbpDispImm32(-4, 0);
  c_.MovEaxEbpDisp(16);
  c_.TestEaxEax();
  const size_t failed = Jump(kJz);
  c_.MovEaxEbpDisp(12);
  c_.TestEaxEax();
  const size_t haveDetail = Jump(kJnz);
  c_.CallLib("TextMouseCaptionGet", {A::DataWord(status_), A::Imm(0)});
  c_.MovEbpDispEax(-4);
  c_.CallLib("StringTextPointer", {A::FrameAddress(-4)});
  Here(haveDetail);
  Printf(okLine, {A::FrameWord(8), A::Eax()});
  c_.CallLib("StringRelease", {A::FrameWord(-4)});
  c_.IncDataWord(worked_);
  const size_t out = Jump();
  Here(failed);
  Printf(failedLine, {A::FrameWord(8)});
  c_.IncDataWord(failures_);
  Here(out);
  End();

  // RuntimeObject* NewControl(cls, name, left, top, width, height, page):
  // a visible, enabled control entered into the window; page 0 is the
  // window itself, others the tab panel's (1-based).
  newControl_ = Begin("NewControl", 8);
  c_.CallLib("NewObject", {A::FrameWord(8)});
  c_.MovEbpDispEax(-4);
  c_.CallLib("ControlNameSet", {A::FrameWord(-4), A::Imm(0), A::FrameWord(12)});
  c_.CallLib("ControlBoundsSet", {A::FrameWord(-4), A::FrameWord(16), A::FrameWord(20),
                                  A::FrameWord(24), A::FrameWord(28)});
  c_.CallLib("ControlVisibleSet", {A::FrameWord(-4), A::Imm(0), A::Imm(1)});
  c_.CallLib("ControlEnabledSet", {A::FrameWord(-4), A::Imm(0), A::Imm(1)});
  c_.MovEaxEbpDisp(32);
  c_.TestEaxEax();
  const size_t onWindow = Jump(kJz);
  c_.CallLib("ControlParentControlSet", {A::FrameWord(-4), A::Imm(0), A::DataWord(tabs_)});
  c_.CallLib("ControlPageNumberSet", {A::FrameWord(-4), A::Imm(0), A::FrameWord(32)});
  Here(onWindow);
  c_.CallLib("WindowControlInsert", {A::DataWord(window_), A::FrameWord(-4)});
  c_.MovEaxEbpDisp(-4);
  End();

  // void Pump(int slices): lets events run for that many slices of 50 ms.
  pump_ = Begin("Pump");
  c_.MovEaxEbpDisp(8);
  c_.MovDataWordEax(pumpLeft_);
  const size_t top = c_.size();
  c_.CmpDataWordImm32(pumpLeft_, 0);
  const size_t done = Jump(kJle);
  c_.CallLib("ProcessEventsEntry", {A::Imm(0), A::Imm(50)});
  c_.DecDataWord(pumpLeft_);
  c_.JmpRel32(top);
  Here(done);
  End();

  // void ShowPage(int index): brings the tab page to the front and lets it
  // paint.
  showPage_ = Begin("ShowPage");
  c_.CallLib("TabCurrentSet", {A::DataWord(tabs_), A::Imm(0), A::FrameWord(8)});
  Call(pump_, {A::Imm(2)});
  End();

  // void Announce(const char* page): with a pause asked for, says which page
  // is on screen and keeps it there.
  pageLine_ = Text("page: %s\n");
  announce_ = Begin("Announce");
  c_.CmpDataWordImm32(pause_, 0);
  const size_t none = Jump(kJle);
  Printf(pageLine_, {A::FrameWord(8)});
  Call(pump_, {A::DataWord(pause_)});
  Here(none);
  End();
}

void Program::WriteHandlers() {
  // Buttons: the status says which was clicked, checked or chosen.
  onPush_ = StatusHandler("PushMe_Action", "ButtonCaptionGet", {A::FrameWord(8), A::Imm(0)},
                          "Clicked ", pushes_);

  // A raise inside the library, caught at the handler marker after the call.
  const uint32_t exceptionName = Text("OutOfBoundsException");
  const uint32_t caughtText = Str("Caught OutOfBoundsException in the button's handler");
  onRaise_ = Begin("RaiseButton_Action", 8);
  c_.MovEbpDispImm32(-4, 0);
  c_.CallLib("RaiseOutOfBounds");
  const size_t handler = c_.HandlerBegin(-4);
  c_.MovEaxEbpDisp(-4);
  c_.MovEaxEaxDisp(4);  // the exception's class
  c_.MovEaxEaxDisp(8);  // its name
  c_.ExtCall("msvcrt.dll", "strcmp", {A::Eax(), A::DataAddress(exceptionName)});
  c_.TestEaxEax();
  const size_t other = Jump(kJnz);
  c_.IncDataWord(caught_);
  Status(caughtText);
  Here(other);
  c_.CallLib("ObjectRelease", {A::FrameWord(-4)});
  c_.XorEaxEax();
  End();
  c_.HandlerEnd(handler);
  c_.XorEaxEax();
  End();

  onCheck_ = StatusHandler("Details_Action", "CheckBoxCaptionGet", {A::FrameWord(8), A::Imm(0)},
                           "Checked ", checks_);

  onRadio_ = StatusHandler("Size_Action", "RadioButtonCaptionGet", {A::FrameWord(8), A::Imm(0)},
                           "Chose ", radios_);

  const uint32_t pageWord = Str("Page ");
  onTabChange_ = Begin("Pages_Change");
  c_.CallLib("TabCurrentGet", {A::FrameWord(8), A::Imm(0)});
  c_.CallLib("TabCaptionGet", {A::FrameWord(8), A::Eax()});
  Call(statusJoin_, {A::ConstString(pageWord), A::Eax()});
  c_.IncDataWord(tabChanges_);
  c_.XorEaxEax();
  End();

  onPick_ = StatusHandler("Colour_Change", "ItemListText", {A::FrameWord(8)}, "Picked ", picks_);

  const uint32_t selected = Str("Selected row ");
  onSelect_ = Begin("Rows_SelectionChanged", 8);
  c_.MovEbpDispImm32(-4, 0);
  c_.CallLib("ListBoxListIndexGet", {A::FrameWord(8), A::Imm(0)});
  c_.CallLib("IntegerToString", {A::FrameAddress(-4), A::Eax()});
  Call(statusJoin_, {A::ConstString(selected), A::FrameWord(-4)});
  c_.IncDataWord(selections_);
  c_.XorEaxEax();
  End();

  // RowExpand(list, row): the folder's 99 rows, "Item 0" to "Item 98".
  const uint32_t itemWord = Str("Item ");
  onExpand_ = Begin("Rows_RowExpand", 12);
  c_.MovDataWordImm32(expandLoop_, 0);
  const size_t more = c_.size();
  c_.MovEbpDispImm32(-4, 0);
  c_.CallLib("IntegerToString", {A::FrameAddress(-4), A::DataWord(expandLoop_)});
  c_.PushConstString(itemWord);
  c_.PopEax();
  c_.MovEbpDispEax(-8);
  c_.MovEbpDispImm32(-12, 0);
  c_.CallLib("StringConcat", {A::FrameAddress(-12), A::FrameAddress(-8), A::FrameAddress(-4)});
  c_.CallLib("ListBoxRowAdd", {A::FrameWord(8), A::FrameWord(-12)});
  c_.CallLib("StringRelease", {A::FrameWord(-12)});
  c_.CallLib("StringRelease", {A::FrameWord(-4)});
  c_.IncDataWord(expandLoop_);
  c_.CmpDataWordImm32(expandLoop_, 99);
  c_.PatchRel32(Jump(kJl), more);
  c_.XorEaxEax();
  End();

  // Menus: handlers return true when they handled the item.
  const uint32_t contextual = Str("Contextual menu: ");
  onContext_ = Begin("Rows_ContextualMenuAction");
  c_.CallLib("MenuItemTextGet", {A::FrameWord(12), A::Imm(0)});
  Call(statusJoin_, {A::ConstString(contextual), A::Eax()});
  c_.IncDataWord(menuHits_);
  c_.MovEaxImm32(1);
  End();

  const uint32_t copyText = Str("Menu: Edit > Copy");
  onMenuCopy_ = Begin("EditCopy_Handler");
  Status(copyText);
  c_.IncDataWord(menuHits_);
  c_.MovEaxImm32(1);
  End();

  onMenuQuit_ = Begin("FileQuit_Handler");
  c_.CallLib("WindowClose", {A::DataWord(window_), A::Imm(0)});
  c_.MovEaxImm32(1);
  End();

  // Paint(canvas, graphics, rectangles): a filled panel, a caption and the
  // half-transparent picture over both.
  onPaint_ = Begin("Canvas_Paint");
  c_.CallLib("GraphicsColourSet", {A::FrameWord(12), A::Imm(0), A::Imm(0x00305890)});
  c_.CallLib("GraphicsFillRect", {A::FrameWord(12), A::Imm(0), A::Imm(0), A::Imm(300), A::Imm(200)});
  c_.CallLib("GraphicsColourSet", {A::FrameWord(12), A::Imm(0), A::Imm(0x00FFFFFF)});
  c_.CallLib("GraphicsDrawString",
             {A::FrameWord(12), A::DataAddress(paintText_), A::Imm(12), A::Imm(24), A::Imm(0)});
  c_.CmpDataWordImm32(picture_, 0);
  const size_t noPicture = Jump(kJz);
  c_.CallLib("GraphicsDrawPicture", {A::FrameWord(12), A::DataWord(picture_), A::Imm(60), A::Imm(50),
                                     A::Imm(128), A::Imm(128), A::Imm(0), A::Imm(0), A::Imm(64),
                                     A::Imm(64)});
  Here(noPicture);
  c_.IncDataWord(paints_);
  c_.XorEaxEax();
  End();

  // Text fields: what was typed, and what the mask refused.
  onTyped_ = StatusHandler("Name_TextChange", "TextEditControlText", {A::FrameWord(8), A::Imm(0)},
                           "Typed: ", textChanges_);

  // MaskRejected(field, text, position) -> handled.
  const uint32_t refused = Str("The mask refused a letter");
  onRejected_ = Begin("Code_MaskRejected");
  Status(refused);
  c_.IncDataWord(rejections_);
  c_.MovEaxImm32(1);
  End();

  // RowChanged(navigator, row): row is 1-based.
  const uint32_t rowWord = Str("Navigator on row ");
  onRowChanged_ = Begin("People_RowChanged", 8);
  c_.MovEbpDispImm32(-4, 0);
  c_.CallLib("IntegerToString", {A::FrameAddress(-4), A::FrameWord(12)});
  Call(statusJoin_, {A::ConstString(rowWord), A::FrameWord(-4)});
  c_.IncDataWord(rowChanges_);
  c_.XorEaxEax();
  End();

  const uint32_t playing = Str("Playing the movie the sample wrote");
  onPlay_ = Begin("Movie_Play");
  Status(playing);
  c_.IncDataWord(plays_);
  c_.XorEaxEax();
  End();

  // The timer's operation table: two destructor slots, Prepare, Action.
  // Called as member functions (this in ECX, no stack arguments).
  timerNothing_ = c_.size();
  w_.AddSymbol(uint32_t(timerNothing_), "Ticker_Nothing");
  c_.Ret();
  // Action: counts, and while an alert is awaited, presses its first
  // button as a person would once it is up.
  timerAction_ = Begin("Ticker_Action", 8);
  c_.IncDataWord(ticks_);
  c_.CmpDataWordImm32(alertPending_, 0);
  const size_t noAlert = Jump(kJz);
  // A countdown first: a screenshot wants the alert on screen a while.
  c_.CmpDataWordImm32(alertPending_, 1);
  const size_t due = Jump(kJz);
  c_.DecDataWord(alertPending_);
  const size_t waiting = Jump();
  Here(due);
  // The alert is the top-level window its (disabled) owner owns, whatever
  // window is active meanwhile.
  c_.CallLib("WindowHandleGet", {A::DataWord(window_)});
  c_.MovEbpDispEax(-8);
  c_.ExtCall("user32.dll", "GetDesktopWindow", {}, true);
  c_.ExtCall("user32.dll", "GetWindow", {A::Eax(), A::Imm(5 /* GW_CHILD */)}, true);
  const size_t walk = c_.size();
  c_.MovEbpDispEax(-4);
  c_.TestEaxEax();
  const size_t notYet = Jump(kJz);
  c_.ExtCall("user32.dll", "GetWindow", {A::FrameWord(-4), A::Imm(4 /* GW_OWNER */)}, true);
  c_.CmpEaxEbpDisp(-8);
  const size_t owned = Jump(kJz);
  c_.ExtCall("user32.dll", "GetWindow", {A::FrameWord(-4), A::Imm(2 /* GW_HWNDNEXT */)}, true);
  c_.JmpRel32(walk);
  Here(owned);
  c_.ExtCall("user32.dll", "GetWindow", {A::FrameWord(-4), A::Imm(5 /* GW_CHILD */)}, true);
  c_.TestEaxEax();
  const size_t noButton = Jump(kJz);
  c_.ExtCall("user32.dll", "PostMessageW", {A::Eax(), A::Imm(0x00F5 /* BM_CLICK */), A::Imm(0), A::Imm(0)},
             true);
  c_.MovDataWordImm32(alertPending_, 0);
  Here(noButton);
  Here(notYet);
  Here(noAlert);
  Here(waiting);
  End();
}

void Program::NewControl(uint32_t into, const std::string& cls, int left, int top, int width,
                         int height, int page) {
  const std::string name = cls + std::to_string(++controls_);
  Call(newControl_, {A::DataAddress(ClassRecord(cls)), A::ConstString(Str(name)), A::Imm(uint32_t(left)),
                     A::Imm(uint32_t(top)), A::Imm(uint32_t(width)), A::Imm(uint32_t(height)),
                     A::Imm(uint32_t(page))});
  c_.MovDataWordEax(into);
}

size_t Program::Write() {
  MakeClasses();
  for (uint32_t* v : {&app_, &window_, &tabs_, &status_, &failures_, &worked_, &pause_, &holder_,
                      &loop_, &pumpLeft_, &push_, &raise_, &check_, &radioA_, &radioB_, &popup_,
                      &list_, &canvas_, &oval_, &roundRect_, &line_, &picture_,
                      &styled_, &clipboard_, &menuBar_, &copyItem_, &contextItem_, &pushes_,
                      &caught_, &checks_, &radios_, &tabChanges_, &picks_, &selections_,
                      &menuHits_, &paints_, &ticks_, &timerPointer_, &paintText_, &nameField_,
                      &codeField_, &memoField_, &styledField_, &textChanges_, &rejections_,
                      &textChecks_, &player_, &plays_, &moviePath_, &alert_,
                      &alertPending_, &pressed_, &expandLoop_, &listChecks_, &navigator_,
                      &personName_, &personCity_, &people_, &connection_, &rowChanges_,
                      &navigatorChecks_})
    *v = Var();
  // The timer: {operation table, native id, last fire, period in ticks}.
  timerTable_ = Var();
  for (int i = 0; i < 3; ++i) Var();
  timer_ = Var();
  Var();
  Var();
  Var(1);

  // Rect.Constructor(self, left, top, width, height): the fields in order.
  classes_[size_t(ClassIndex("Rect"))].method = Begin("Rect_Constructor");  // added by MakeClasses
  c_.MovEaxEbpDisp(8);
  for (int8_t i = 0; i < 4; ++i) {
    c_.MovEdxEbpDisp(int8_t(12 + 4 * i));
    c_.MovEaxDispEdx(int8_t(kObjectHeaderSize + 4 * i));
  }
  End();
  register_ = WriteRegistration();
  WriteHelpers();
  WriteHandlers();

  // A few words of each family, printed in place of the status.
  const uint32_t fWindows = Text("windows"), dWindows = Text("a window of 640 x 480 with a menu bar and six pages");
  const uint32_t fTabs = Text("tab and paged panels");
  const uint32_t fPush = Text("push buttons");
  const uint32_t fExceptions = Text("exceptions at handler markers");
  const uint32_t fCheck = Text("check boxes");
  const uint32_t fRadio = Text("radio buttons");
  const uint32_t fPopup = Text("item lists and popups");
  const uint32_t fList = Text("multi-column list box"),
                 dList = Text("1,000 rows in 10 folders, sorted by name (descending), row 500 selected");
  const uint32_t fMenus = Text("menus");
  const uint32_t fCanvas = Text("custom-drawn controls");
  const uint32_t fShapes = Text("shapes"), dShapes = Text("an oval, a rounded rectangle and a line, in colour");
  const uint32_t fPicture = Text("pictures with alpha"), dPicture = Text("a 64 x 64 picture with alpha, drawn on the canvas");
  const uint32_t fTimers = Text("timers"), dTimers = Text("a timer of one tick fired while events ran");
  const uint32_t fStyled = Text("styled text");
  const uint32_t fText = Text("text fields");
  const uint32_t fMovie = Text("movies");
  const uint32_t fAlert = Text("alert window");
  const uint32_t fClipboard = Text("clipboard");
  const uint32_t fNavigator = Text("data navigator");
  const uint32_t summary = Text("Families: %d worked, %d failed\n");
  const uint32_t interactiveLine = Text("The window stays open: close it or choose File > Quit.\n");
  const uint32_t interactiveName = Text("APPRT_SAMPLE_INTERACTIVE");
  const uint32_t pauseName = Text("APPRT_SAMPLE_PAUSE");
  const uint32_t pButtons = Text("buttons"), pLists = Text("lists"), pListBox = Text("listbox"),
                 pDrawing = Text("drawing"), pText = Text("text"), pData = Text("data"),
                 pAlert = Text("alert");

  const size_t entry = Begin("WindowProgram", 8);
  Call(register_, {});
  c_.ExtCall("msvcrt.dll", "getenv", {A::DataAddress(pauseName)});
  c_.TestEaxEax();
  const size_t noPause = Jump(kJz);
  c_.ExtCall("msvcrt.dll", "atoi", {A::Eax()});
  c_.MovDataWordEax(pause_);
  Here(noPause);

  // The application object, then its window.
  c_.CallLib("NewObject", {A::DataAddress(ClassRecord(kApplicationClassName))});
  c_.MovDataWordEax(app_);
  c_.CallLib("NewObject", {A::DataAddress(ClassRecord(kWindowClassName))});
  c_.MovDataWordEax(window_);
  c_.CallLib("WindowTitleSet", {A::DataWord(window_), A::Imm(0), A::ConstString(Str("Sample application"))});
  c_.CallLib("WindowBoundsSet", {A::DataWord(window_), A::Imm(60), A::Imm(60), A::Imm(640), A::Imm(480)});
  c_.CallLib("WindowVisibleSet", {A::DataWord(window_), A::Imm(0), A::Imm(1)});

  // The menu bar: File > Quit (Ctrl+Q), Edit > Copy (Ctrl+C); menu handlers
  // of the window, found by the items' names.
  auto item = [&](uint32_t into, const char* text, const char* name, const char* shortcut) {
    c_.CallLib("NewObject", {A::DataAddress(ClassRecord("MenuItem"))});
    if (into) c_.MovDataWordEax(into);
    c_.MovDataWordEax(holder_);
    c_.CallLib("MenuItemTextSet", {A::DataWord(holder_), A::Imm(0), A::ConstString(Str(text))});
    c_.CallLib("MenuItemNameSet", {A::DataWord(holder_), A::Imm(0), A::ConstString(Str(name))});
    if (shortcut)
      c_.CallLib("MenuItemShortcutSet", {A::DataWord(holder_), A::Imm(0), A::ConstString(Str(shortcut))});
  };
  const uint32_t fileMenu = Var(), editMenu = Var(), quitItem = Var();
  item(menuBar_, "", "MenuBar", nullptr);
  item(fileMenu, "&File", "FileMenu", nullptr);
  item(quitItem, "&Quit", "FileQuit", "Q");
  item(editMenu, "&Edit", "EditMenu", nullptr);
  item(copyItem_, "&Copy", "EditCopy", "C");
  item(contextItem_, "Copy row", "RowCopy", nullptr);
  c_.CallLib("MenuItemAppend", {A::DataWord(fileMenu), A::DataWord(quitItem)});
  c_.CallLib("MenuItemAppend", {A::DataWord(editMenu), A::DataWord(copyItem_)});
  c_.CallLib("MenuItemAppend", {A::DataWord(menuBar_), A::DataWord(fileMenu)});
  c_.CallLib("MenuItemAppend", {A::DataWord(menuBar_), A::DataWord(editMenu)});
  c_.CallLib("WindowMenuBarSet", {A::DataWord(window_), A::Imm(0), A::DataWord(menuBar_)});
  auto menuHandler = [&](const char* name, size_t handler) {
    c_.PushConstString(Str(name));
    c_.PopEax();
    c_.MovDataWordEax(holder_);
    c_.CallLib("WindowMenuHandlerAdd", {A::DataWord(window_), A::DataAddress(holder_), A::CodeAddress(uint32_t(handler))});
  };
  menuHandler("FileQuit", onMenuQuit_);
  menuHandler("EditCopy", onMenuCopy_);

  // The tab panel and the status caption below it.
  NewControl(tabs_, "TabPanel", 10, 10, 620, 360, 0);
  c_.CallLib("TabCaptionsSet", {A::DataWord(tabs_), A::Imm(0),
                                A::ConstString(Str("Buttons\nLists\nList box\nDrawing\nText\nData"))});
  Handle(tabs_, "TabPanel", "Change", onTabChange_);
  NewControl(status_, "TextItem", 14, 418, 612, 22, 0);
  Status(Str("Ready"));

  // Page 1: buttons.
  NewControl(push_, "PushButton", 30, 50, 140, 30, 1);
  c_.CallLib("ButtonCaptionSet", {A::DataWord(push_), A::Imm(0), A::ConstString(Str("Push me"))});
  Handle(push_, "PushButton", "Action", onPush_);
  NewControl(raise_, "PushButton", 190, 50, 200, 30, 1);
  c_.CallLib("ButtonCaptionSet", {A::DataWord(raise_), A::Imm(0), A::ConstString(Str("Raise and catch"))});
  Handle(raise_, "PushButton", "Action", onRaise_);
  NewControl(check_, "CheckBox", 30, 100, 200, 24, 1);
  c_.CallLib("CheckBoxCaptionSet", {A::DataWord(check_), A::Imm(0), A::ConstString(Str("Show details"))});
  Handle(check_, "CheckBox", "Action", onCheck_);
  NewControl(radioA_, "RadioButton", 30, 140, 160, 24, 1);
  c_.CallLib("RadioButtonCaptionSet", {A::DataWord(radioA_), A::Imm(0), A::ConstString(Str("Small"))});
  Handle(radioA_, "RadioButton", "Action", onRadio_);
  NewControl(radioB_, "RadioButton", 30, 170, 160, 24, 1);
  c_.CallLib("RadioButtonCaptionSet", {A::DataWord(radioB_), A::Imm(0), A::ConstString(Str("Large"))});
  Handle(radioB_, "RadioButton", "Action", onRadio_);

  // Page 2: a popup of colours.
  NewControl(popup_, "PopupMenu", 30, 50, 200, 24, 2);
  for (const char* colour : {"Red", "Green", "Blue"})
    c_.CallLib("ItemListRowAdd", {A::DataWord(popup_), A::ConstString(Str(colour))});
  Handle(popup_, "PopupMenu", "Change", onPick_);

  // Page 3: the multi-column list box with 1,000 rows.
  NewControl(list_, "ListBox", 20, 40, 580, 320, 3);
  Handle(list_, "ListBox", "SelectionChanged", onSelect_);
  Handle(list_, "ListBox", "ContextualMenuAction", onContext_);
  Handle(list_, "ListBox", "RowExpand", onExpand_);
  // Page 4: drawing. The picture with alpha needs the GDI+ back end.
  c_.CallLib("AppUseGdiPlusSet", {A::DataWord(app_), A::Imm(1)});
  c_.CallLib("PictureClassRef", {});
  c_.CallLib("ClassRefNewInstance", {A::Eax()});
  c_.MovDataWordEax(picture_);
  c_.CallLib("PictureInitArgb", {A::DataWord(picture_), A::Imm(64), A::Imm(64)});
  c_.CallLib("PictureGraphics", {A::DataWord(picture_)});
  c_.MovEbpDispEax(-8);
  c_.CallLib("GraphicsColourSet", {A::FrameWord(-8), A::Imm(0), A::Imm(0x80E04020)});
  c_.CallLib("GraphicsFillOval", {A::FrameWord(-8), A::Imm(0), A::Imm(0), A::Imm(64), A::Imm(64)});
  c_.CallLib("GraphicsColourSet", {A::FrameWord(-8), A::Imm(0), A::Imm(0x00FFE000)});
  c_.CallLib("GraphicsFillRect", {A::FrameWord(-8), A::Imm(24), A::Imm(24), A::Imm(16), A::Imm(16)});
  c_.CallLib("ObjectRelease", {A::FrameWord(-8)});
  c_.PushConstString(Str("Drawn by the Paint handler"));
  c_.PopEax();
  c_.MovDataWordEax(paintText_);
  NewControl(canvas_, "Canvas", 30, 50, 300, 200, 4);
  Handle(canvas_, "Canvas", "Paint", onPaint_);
  // Shapes have no window of their own: the window draws them, so they
  // stand on the window itself, below the panel (whose native window would
  // cover them on a page).
  NewControl(oval_, "Oval", 20, 376, 60, 36, 0);
  c_.CallLib("OvalFillColourSet", {A::DataWord(oval_), A::Imm(0), A::Imm(0x0030A050)});
  NewControl(roundRect_, "RoundRectangle", 90, 376, 80, 36, 0);
  c_.CallLib("RoundRectFillColourSet", {A::DataWord(roundRect_), A::Imm(0), A::Imm(0x00E0A020)});
  NewControl(line_, "Line", 180, 376, 120, 36, 0);
  c_.CallLib("LineColourSet", {A::DataWord(line_), A::Imm(0), A::Imm(0x00C02020)});
  c_.CallLib("LineBorderWidthSet", {A::DataWord(line_), A::Imm(0), A::Imm(3)});
  // Endpoints in window coordinates: x1, x2, y1, y2.
  const int ends[4] = {184, 296, 408, 380};
  for (uint32_t which = 0; which < 4; ++which)
    c_.CallLib("LineEndpointSet", {A::DataWord(line_), A::Imm(which), A::Imm(uint32_t(ends[which]))});

  // Page 5: text fields: single-line, masked, multi-line and styled.
  NewControl(nameField_, "TextField", 30, 50, 250, 24, 5);
  Handle(nameField_, "TextField", "TextChange", onTyped_);
  NewControl(codeField_, "TextField", 300, 50, 120, 24, 5);
  c_.CallLib("TextEditSetMask", {A::DataWord(codeField_), A::Imm(0), A::ConstString(Str("###"))});
  Handle(codeField_, "TextField", "MaskRejected", onRejected_);
  NewControl(memoField_, "TextField", 30, 90, 260, 120, 5);
  c_.CallLib("TextEditMultiLineSet", {A::DataWord(memoField_), A::Imm(0), A::Imm(1)});
  NewControl(styledField_, "TextField", 310, 90, 280, 120, 5);
  c_.CallLib("TextEditMultiLineSet", {A::DataWord(styledField_), A::Imm(0), A::Imm(1)});
  c_.CallLib("TextEditStyledSet", {A::DataWord(styledField_), A::Imm(0), A::Imm(1)});
  // The fields' colours as a compiler writes the properties' defaults: the
  // record starts at 0, which is opaque black.
  for (uint32_t field : {nameField_, codeField_, memoField_, styledField_})
    c_.CallLib("TextEditBackColourSet", {A::DataWord(field), A::Imm(0), A::Imm(0x00FFFFFF)});

  // The movie the sample writes into the temporary folder. Its player has
  // no window of its own either: it stands beside the shapes.
  {
    const std::vector<uint8_t> movie = TinyMovie({0x0AC81E, 0xC8285A, 0x102030});
    const uint32_t bytes = w_.AddData(movie.data(), movie.size());
    const uint32_t path = w_.AlignData(4);
    for (int i = 0; i < 272; ++i) w_.data().push_back(0);
    const uint32_t fileName = Text("apprt-sample.avi"), writeMode = Text("wb");
    c_.ExtCall("kernel32.dll", "GetTempPathA", {A::Imm(260), A::DataAddress(path)}, true);
    c_.ExtCall("msvcrt.dll", "strcat", {A::DataAddress(path), A::DataAddress(fileName)});
    c_.ExtCall("msvcrt.dll", "fopen", {A::DataAddress(path), A::DataAddress(writeMode)});
    c_.MovEbpDispEax(-4);
    c_.TestEaxEax();
    const size_t noFile = Jump(kJz);
    c_.ExtCall("msvcrt.dll", "fwrite", {A::DataAddress(bytes), A::Imm(1), A::Imm(uint32_t(movie.size())),
                                        A::FrameWord(-4)});
    c_.ExtCall("msvcrt.dll", "fclose", {A::FrameWord(-4)});
    Here(noFile);
    c_.MovDataWordImm32(moviePath_, 0);
    c_.CallLib("StringFromCString", {A::DataAddress(moviePath_), A::DataAddress(path), A::Imm(0x08000100)});
    NewControl(player_, "MoviePlayer", 320, 374, 40, 40, 0);
    Handle(player_, "MoviePlayer", "Play", onPlay_);
    c_.CallLib("MovieNew", {A::DataWord(moviePath_)});
    c_.MovEbpDispEax(-4);
    c_.CallLib("MoviePlayerMovieSet", {A::DataWord(player_), A::Imm(0), A::FrameWord(-4)});
    c_.CallLib("ObjectRelease", {A::FrameWord(-4)});
  }

  // Page 6: people from the SQL engine plug-in's database file, which the
  // sample makes in the temporary folder when it is not there yet. The
  // plug-in is named by the image, as an application ships it: beside the
  // application or in the Libs folder there.
  {
    const std::string plugin = "sqlite_engine.dll";
    std::vector<uint8_t> reference(plugin.begin(), plugin.end());
    reference.push_back(0);
    w_.AddResource(PLUGIN_REFERENCE_RELATIVE, 1, "", reference);
    // The engine's block: the option word (every entry offered), then the
    // file's path, not terminated.
    const uint32_t block = w_.AlignData(4);
    for (int i = 0; i < 4 + 272; ++i) w_.data().push_back(0);
    const uint32_t path = block + 4;
    c_.ExtCall("kernel32.dll", "GetTempPathA", {A::Imm(260), A::DataAddress(path)}, true);
    c_.ExtCall("msvcrt.dll", "strcat", {A::DataAddress(path), A::DataAddress(Text("apprt-sample.db"))});
    c_.ExtCall("kernel32.dll", "GetFileAttributesA", {A::DataAddress(path)}, true);
    c_.MovEbpDispEax(-8);  // INVALID_FILE_ATTRIBUTES: the first run
    c_.ExtCall("msvcrt.dll", "strlen", {A::DataAddress(path)});
    c_.AddEaxImm32(4);
    c_.MovEbpDispEax(-4);
    c_.PushConstString(Str(SQLITE_ENGINE_NAME));
    c_.PopEax();
    c_.MovDataWordEax(holder_);
    c_.CallLib("DbConnectionCreate", {A::DataAddress(holder_), A::DataAddress(block), A::FrameWord(-4)});
    c_.MovDataWordEax(connection_);
    c_.TestEaxEax();
    const size_t noConnection = Jump(kJz);
    c_.MovEaxEbpDisp(-8);
    c_.CmpEaxImm32(0xFFFFFFFFu);
    const size_t made = Jump(kJnz);
    auto execute = [&](const char* sql) {
      c_.PushConstString(Str(sql));
      c_.PopEax();
      c_.MovDataWordEax(holder_);
      c_.CallLib("DbConnectionExecute", {A::DataWord(connection_), A::DataAddress(holder_)});
    };
    execute("CREATE TABLE people (name TEXT, city TEXT)");
    // One statement: a run cut short leaves no half-filled table behind it.
    execute("INSERT INTO people VALUES ('Ann', 'Oslo'), ('Bob', 'Lima'), ('Cy', 'Kyoto'), "
            "('Dee', 'Perth')");
    Here(made);
    Here(noConnection);
    // The navigator draws itself in its window, which the tab panel's
    // native control would cover on a page: it stands below the panel.
    NewControl(navigator_, "DataControl", 380, 380, 240, 28, 0);
    c_.CallLib("ControlNameSet", {A::DataWord(navigator_), A::Imm(0), A::ConstString(Str("People"))});
    c_.CallLib("DataNavigatorCaptionSet", {A::DataWord(navigator_), A::Imm(0), A::ConstString(Str("People"))});
    c_.CallLib("DataNavigatorConnectionSet", {A::DataWord(navigator_), A::Imm(0), A::DataWord(connection_)});
    c_.CallLib("ObjectRelease", {A::DataWord(connection_)});  // the navigator holds it
    c_.CallLib("DataNavigatorTableNameSet", {A::DataWord(navigator_), A::Imm(0), A::ConstString(Str("people"))});
    c_.CallLib("DataNavigatorStatementSet", {A::DataWord(navigator_), A::Imm(0),
                                             A::ConstString(Str("SELECT name, city FROM people ORDER BY name"))});
    Handle(navigator_, "DataControl", "RowChanged", onRowChanged_);
    // Bound by data source and data field, as the properties say.
    NewControl(personName_, "TextField", 30, 50, 200, 24, 6);
    NewControl(personCity_, "TextField", 250, 50, 200, 24, 6);
    for (uint32_t field : {personName_, personCity_}) {
      c_.CallLib("TextEditBackColourSet", {A::DataWord(field), A::Imm(0), A::Imm(0x00FFFFFF)});
      c_.CallLib("TextEditDataSourceSet", {A::DataWord(field), A::Imm(0), A::ConstString(Str("People"))});
    }
    c_.CallLib("TextEditDataFieldSet", {A::DataWord(personName_), A::Imm(0), A::ConstString(Str("name"))});
    c_.CallLib("TextEditDataFieldSet", {A::DataWord(personCity_), A::Imm(0), A::ConstString(Str("city"))});
    NewControl(people_, "ListBox", 30, 90, 420, 200, 6);
    c_.CallLib("ListBoxDataSourceSet", {A::DataWord(people_), A::Imm(0), A::ConstString(Str("People"))});
    c_.CallLib("ListBoxDataFieldSet", {A::DataWord(people_), A::Imm(0), A::ConstString(Str("name"))});
  }

  c_.CallLib("WindowCreateView", {A::DataWord(window_)});
  c_.CallLib("WindowHandleGet", {A::DataWord(window_)});
  c_.TestEaxEax();
  c_.SetEaxIf(kJnz);
  Report(fWindows, dWindows);

  // The tab panel: a page change reaches its Change handler.
  Call(showPage_, {A::Imm(1)});
  AtLeast(tabChanges_, 1);
  Report(fTabs, 0);

  // Page 1.
  Call(showPage_, {A::Imm(0)});
  c_.CallLib("PushButtonPush", {A::DataWord(push_)});
  AtLeast(pushes_, 1);
  Report(fPush, 0);
  c_.CallLib("PushButtonPush", {A::DataWord(raise_)});
  AtLeast(caught_, 1);
  Report(fExceptions, 0);
  c_.CallLib("CheckBoxValueSet", {A::DataWord(check_), A::Imm(0), A::Imm(1)});
  c_.CallLib("CheckBoxValueGet", {A::DataWord(check_), A::Imm(0)});
  IfEaxIs(1, [&] { AtLeast(checks_, 1); });
  Report(fCheck, 0);
  c_.CallLib("RadioButtonValueSet", {A::DataWord(radioA_), A::Imm(0), A::Imm(1)});
  c_.CallLib("RadioButtonValueSet", {A::DataWord(radioB_), A::Imm(0), A::Imm(1)});
  // Choosing one of the group clears the other.
  c_.CallLib("RadioButtonValueGet", {A::DataWord(radioA_), A::Imm(0)});
  c_.TestEaxEax();
  const size_t stillSet = Jump(kJnz);
  AtLeast(radios_, 1);
  const size_t radioDone = Jump();
  Here(stillSet);
  c_.XorEaxEax();
  Here(radioDone);
  Report(fRadio, 0);
  Call(announce_, {A::DataAddress(pButtons)});

  // Page 2.
  Call(showPage_, {A::Imm(1)});
  c_.CallLib("ItemListListIndexSet", {A::DataWord(popup_), A::Imm(1)});
  Call(pump_, {A::Imm(2)});  // the change is told once the selection is complete
  AtLeast(picks_, 1);
  Report(fPopup, 0);
  Call(announce_, {A::DataAddress(pLists)});

  // The list box keeps its rows in its peer: they go in once it is open.
  // Ten folders of 99 rows each: a folder's rows are added by its
  // RowExpand handler, as the folder opens.
  c_.CallLib("ListBoxColumnCountSet", {A::DataWord(list_), A::Imm(0), A::Imm(3)});
  {
    const uint32_t groupWord = Str("Group "), groupText = Var();
    c_.MovDataWordImm32(loop_, 0);
    const size_t top = c_.size();
    c_.MovDataWordImm32(holder_, 0);
    c_.CallLib("IntegerToString", {A::DataAddress(holder_), A::DataWord(loop_)});
    c_.PushConstString(groupWord);
    c_.PopEax();
    c_.MovDataWordEax(groupText);
    c_.MovEbpDispImm32(-4, 0);
    c_.CallLib("StringConcat", {A::FrameAddress(-4), A::DataAddress(groupText), A::DataAddress(holder_)});
    c_.CallLib("ListBoxFolderAdd", {A::DataWord(list_), A::FrameWord(-4)});
    c_.CallLib("StringRelease", {A::FrameWord(-4)});
    c_.CallLib("StringRelease", {A::DataWord(holder_)});
    c_.CallLib("ListBoxCellSet", {A::DataWord(list_), A::DataWord(loop_), A::Imm(1),
                                  A::ConstString(Str("99 rows"))});
    c_.IncDataWord(loop_);
    c_.CmpDataWordImm32(loop_, 10);
    c_.PatchRel32(Jump(kJl), top);
    // Opened from the last, so that the folders before keep their rows.
    c_.MovDataWordImm32(loop_, 9);
    const size_t open = c_.size();
    c_.CallLib("ListBoxExpandedSet", {A::DataWord(list_), A::DataWord(loop_), A::Imm(1)});
    c_.DecDataWord(loop_);
    c_.CmpDataWordImm32(loop_, 0);
    c_.PatchRel32(Jump(0xD /* ge */), open);
  }

  // Page 3, and the menus: the menu bar's item through its window's
  // handler, the contextual menu's through the list box's event.
  Call(showPage_, {A::Imm(2)});
  c_.CallLib("WindowHandleGet", {A::DataWord(window_)});
  c_.CallLib("MenuActionDispatch", {A::DataWord(copyItem_), A::Eax()});
  c_.CallLib("ContextualMenuActionDispatch", {A::DataWord(list_), A::DataWord(contextItem_)});
  AtLeast(menuHits_, 2);
  Report(fMenus, 0);
  // Sorted by the first column, descending: "Group 9" comes first, each
  // folder's rows sorted among themselves.
  c_.CallLib("ListBoxSortedColumnSet", {A::DataWord(list_), A::Imm(0), A::Imm(0)});
  c_.CallLib("ListBoxColumnSortDirectionSet", {A::DataWord(list_), A::Imm(0), A::Imm(uint32_t(-1))});
  c_.CallLib("ListBoxSort", {A::DataWord(list_)});
  c_.MovEbpDispImm32(-4, 0);
  c_.CallLib("ListBoxCellGet", {A::FrameAddress(-4), A::DataWord(list_), A::Imm(0), A::Imm(0)});
  c_.PushConstString(Str("Group 9"));
  c_.PopEax();
  c_.MovDataWordEax(holder_);
  c_.CallLib("StringCompare", {A::FrameAddress(-4), A::DataAddress(holder_)});
  c_.MovEbpDispEax(-8);
  c_.CallLib("StringRelease", {A::FrameWord(-4)});
  c_.MovEaxEbpDisp(-8);
  c_.TestEaxEax();
  c_.SetEaxIf(kJz);
  c_.MovDataWordEax(listChecks_);
  c_.CallLib("ListBoxRowDepthGet", {A::DataWord(list_), A::Imm(1)});
  IfEaxIs(1, [&] { c_.MovEaxDataWord(listChecks_); });
  c_.MovDataWordEax(listChecks_);
  c_.CallLib("ListBoxListIndexSet", {A::DataWord(list_), A::Imm(0), A::Imm(500)});
  c_.CallLib("ListBoxListCountGet", {A::DataWord(list_), A::Imm(0)});
  IfEaxIs(1000, [&] { AtLeast(selections_, 1); });
  IfEaxIs(1, [&] { c_.MovEaxDataWord(listChecks_); });
  Report(fList, dList);
  Call(announce_, {A::DataAddress(pListBox)});

  // Page 4.
  Call(showPage_, {A::Imm(3)});
  c_.CallLib("ControlRefresh", {A::DataWord(canvas_), A::Imm(0)});
  Call(pump_, {A::Imm(2)});
  AtLeast(paints_, 1);
  Report(fCanvas, Text("the Paint handler drew the canvas"));
  c_.CallLib("OvalFillColourGet", {A::DataWord(oval_), A::Imm(0)});
  c_.CmpEaxImm32(0x0030A050);
  c_.SetEaxIf(kJz);
  Report(fShapes, dShapes);
  c_.CallLib("PictureHasAlpha", {A::DataWord(picture_)});
  Report(fPicture, dPicture);
  Call(announce_, {A::DataAddress(pDrawing)});

  // Page 5: styled text and the clipboard.
  Call(showPage_, {A::Imm(4)});
  // The text fields. Typing is what a person does: characters sent to the
  // field's native control.
  auto type = [&](uint32_t field, char ch) {
    c_.CallLib("WindowHandleGet", {A::DataWord(field)});
    c_.ExtCall("user32.dll", "SendMessageW", {A::Eax(), A::Imm(0x0102), A::Imm(uint8_t(ch)), A::Imm(1)},
               true);
  };
  type(codeField_, 'x');
  type(codeField_, '4');
  AtLeast(rejections_, 1);
  c_.MovDataWordEax(holder_);
  c_.CallLib("TextEditLengthGet", {A::DataWord(codeField_), A::Imm(0)});
  IfEaxIs(1, [&] { c_.MovEaxDataWord(holder_); });
  c_.MovDataWordEax(textChecks_);
  c_.CallLib("TextEditSetText", {A::DataWord(memoField_), A::Imm(0),
                                 A::ConstString(Str("First line\rSecond line\rThird line"))});
  c_.CallLib("TextEditLineOfPosition", {A::DataWord(memoField_), A::Imm(15)});
  IfEaxIs(1, [&] { c_.MovEaxDataWord(textChecks_); });
  c_.MovDataWordEax(textChecks_);
  c_.CallLib("TextEditSetText", {A::DataWord(nameField_), A::Imm(0), A::ConstString(Str("Ada"))});
  c_.CallLib("TextEditSelStartSet", {A::DataWord(nameField_), A::Imm(0), A::Imm(3)});
  type(nameField_, '!');
  AtLeast(textChanges_, 1);
  IfEaxIs(1, [&] { c_.MovEaxDataWord(textChecks_); });
  Report(fText, 0);

  // The styled field's StyledText: bold over a range.
  c_.CallLib("TextEditStyledText", {A::DataWord(styledField_), A::Imm(0)});
  c_.MovDataWordEax(styled_);
  c_.CallLib("StyledTextSetText", {A::DataWord(styled_), A::ConstString(Str("Bold words, then plain ones"))});
  c_.CallLib("StyledTextBoldSet", {A::DataWord(styled_), A::Imm(0), A::Imm(10), A::Imm(1)});
  c_.CallLib("StyledTextGetText", {A::DataWord(styled_)});
  Call(statusJoin_, {A::ConstString(Str("Styled text: ")), A::Eax()});
  // Bold over the first ten units, plain after them.
  c_.CallLib("StyledTextBoldGet", {A::DataWord(styled_), A::Imm(12), A::Imm(5)});
  c_.TestEaxEax();
  const size_t plainIsBold = Jump(kJnz);
  c_.CallLib("StyledTextBoldGet", {A::DataWord(styled_), A::Imm(0), A::Imm(10)});
  const size_t styledDone = Jump();
  Here(plainIsBold);
  c_.XorEaxEax();
  Here(styledDone);
  Report(fStyled, 0);

  c_.CallLib("ClipboardClassRef", {});
  c_.CallLib("ClassRefNewInstance", {A::Eax()});
  c_.MovDataWordEax(clipboard_);
  const uint32_t copied = Str("Copied by the sample");
  c_.CallLib("ClipboardSetText", {A::DataWord(clipboard_), A::Imm(0), A::ConstString(copied)});
  c_.CallLib("ClipboardTextGet", {A::DataWord(clipboard_), A::Imm(0)});
  c_.MovEbpDispEax(-4);
  c_.CallLib("ClipboardClose", {A::DataWord(clipboard_)});
  c_.PushConstString(copied);
  c_.PopEax();
  c_.MovDataWordEax(holder_);
  c_.CallLib("StringCompare", {A::FrameAddress(-4), A::DataAddress(holder_)});
  c_.MovEbpDispEax(-8);
  Call(statusJoin_, {A::ConstString(Str("The clipboard holds: ")), A::FrameWord(-4)});
  c_.MovEaxEbpDisp(-8);
  c_.TestEaxEax();
  c_.SetEaxIf(kJz);
  Report(fClipboard, 0);
  Call(announce_, {A::DataAddress(pText)});

  // Page 6: the data navigator. The list's rows go in once it is open; the
  // navigator then reads its query from the first row and steps next,
  // last and first, each step shown by the two fields and the list.
  Call(showPage_, {A::Imm(5)});
  c_.CallLib("ListBoxColumnCountSet", {A::DataWord(people_), A::Imm(0), A::Imm(2)});
  {
    const char* const people[][2] = {{"Ann", "Oslo"}, {"Bob", "Lima"}, {"Cy", "Kyoto"}, {"Dee", "Perth"}};
    uint32_t row = 0;
    for (const auto& person : people) {
      c_.CallLib("ListBoxRowAdd", {A::DataWord(people_), A::ConstString(Str(person[0]))});
      c_.CallLib("ListBoxCellSet", {A::DataWord(people_), A::Imm(row++), A::Imm(1),
                                    A::ConstString(Str(person[1]))});
    }
  }
  c_.MovDataWordImm32(navigatorChecks_, 1);
  // Any difference from what the step should show clears the checks.
  auto expectField = [&](uint32_t field, const char* text) {
    c_.CallLib("TextEditControlText", {A::DataWord(field), A::Imm(0)});
    c_.MovEbpDispEax(-4);
    c_.PushConstString(Str(text));
    c_.PopEax();
    c_.MovDataWordEax(holder_);
    c_.CallLib("StringCompare", {A::FrameAddress(-4), A::DataAddress(holder_)});
    c_.MovEbpDispEax(-8);
    c_.CallLib("StringRelease", {A::FrameWord(-4)});
    c_.MovEaxEbpDisp(-8);
    c_.TestEaxEax();
    const size_t same = Jump(kJz);
    c_.MovDataWordImm32(navigatorChecks_, 0);
    Here(same);
  };
  auto expectEax = [&](uint32_t v) {
    c_.CmpEaxImm32(v);
    const size_t same = Jump(kJz);
    c_.MovDataWordImm32(navigatorChecks_, 0);
    Here(same);
  };
  struct NavigatorStep {
    const char* move;  // null: the reload
    uint32_t row;      // 1-based
    const char* name;
    const char* city;
  };
  const NavigatorStep steps[] = {{nullptr, 1, "Ann", "Oslo"},
                                 {"DataNavigatorNext", 2, "Bob", "Lima"},
                                 {"DataNavigatorLast", 4, "Dee", "Perth"},
                                 {"DataNavigatorFirst", 1, "Ann", "Oslo"}};
  for (const NavigatorStep& step : steps) {
    c_.CallLib(step.move ? step.move : "DataNavigatorReload", {A::DataWord(navigator_)});
    c_.CallLib("DataNavigatorRow", {A::DataWord(navigator_)});
    expectEax(step.row);
    expectField(personName_, step.name);
    expectField(personCity_, step.city);
    // The list shows the row whose first cell is the name.
    c_.CallLib("ListBoxListIndexGet", {A::DataWord(people_), A::Imm(0)});
    expectEax(step.row - 1);
  }
  c_.CallLib("DataNavigatorRowCountGet", {A::DataWord(navigator_)});
  expectEax(4);
  c_.CallLib("TextEditControlText", {A::DataWord(personName_), A::Imm(0)});
  Call(statusJoin_, {A::ConstString(Str("Data navigator: next, last and first over apprt-sample.db, back on ")),
                     A::Eax()});
  AtLeast(rowChanges_, 3);
  IfEaxIs(1, [&] { c_.MovEaxDataWord(navigatorChecks_); });
  Report(fNavigator, 0);
  Call(announce_, {A::DataAddress(pData)});

  // The movie plays; its frames are 8 x 8.
  c_.CallLib("MoviePlayerPlay", {A::DataWord(player_)});
  Call(pump_, {A::Imm(4)});
  c_.CallLib("MoviePlayerMovieWidth", {A::DataWord(player_), A::Imm(0)});
  IfEaxIs(8, [&] { AtLeast(plays_, 1); });
  Report(fMovie, 0);

  // A timer of one tick: its action counts while events run.
  c_.MovDataWordAddress(timerTable_ + 0, uint32_t(timerNothing_), true);
  c_.MovDataWordAddress(timerTable_ + 4, uint32_t(timerNothing_), true);
  c_.MovDataWordAddress(timerTable_ + 8, uint32_t(timerNothing_), true);
  c_.MovDataWordAddress(timerTable_ + 12, uint32_t(timerAction_), true);
  c_.MovDataWordAddress(timer_, timerTable_);
  c_.MovDataWordAddress(timerPointer_, timer_);
  c_.CallLib("TimerArrayAppend", {A::DataAddress(timerPointer_)});
  c_.CallLib("TimerStart", {A::DataWord(timerPointer_)});
  Call(pump_, {A::Imm(10)});
  AtLeast(ticks_, 3);
  Report(fTimers, dTimers);

  // The alert window, run modally; the timer presses its button.
  {
    // A class reference by name, as generated code keeps one.
    const uint32_t alertName = Str("AlertDialog");
    const uint32_t ref = w_.AlignData(8);
    w_.AddData32(0);
    w_.AddData32(0);
    c_.PushConstString(alertName);
    c_.PopEax();
    c_.MovDataWordEax(ref);
    c_.CallLib("ClassRefNewInstance", {A::DataAddress(ref)});
    c_.MovDataWordEax(alert_);
    c_.CallLib("AlertDialogMessageSet", {A::DataWord(alert_), A::Imm(0),
                                         A::ConstString(Str("Every family of the sample has run."))});
    c_.CallLib("AlertDialogExplanationSet", {A::DataWord(alert_), A::Imm(0),
                                             A::ConstString(Str("The timer presses the button."))});
    c_.CallLib("AlertDialogButtonGet", {A::DataWord(alert_), A::Imm(1)});
    c_.MovEbpDispEax(-4);
    c_.CallLib("AlertButtonCaptionSet", {A::FrameWord(-4), A::ConstString(Str("Done"))});
    c_.CallLib("ObjectRelease", {A::FrameWord(-4)});
    // With a pause asked for, the alert stays up about as long as a page.
    c_.MovEaxDataWord(pause_);
    c_.ImulEaxImm8(3);  // about three ticks a slice
    c_.AddEaxImm32(1);
    c_.MovDataWordEax(alertPending_);
    c_.CmpDataWordImm32(pause_, 0);
    const size_t quiet = Jump(kJle);
    Printf(pageLine_, {A::DataAddress(pAlert)});
    Here(quiet);
    c_.CallLib("AlertDialogShowModalWithin", {A::DataWord(alert_), A::DataWord(window_)});
    c_.MovDataWordEax(pressed_);
    c_.TestEaxEax();
    const size_t nonePressed = Jump(kJz);
    c_.CallLib("AlertButtonCaptionGet", {A::DataWord(pressed_)});
    Call(statusJoin_, {A::ConstString(Str("The alert's button was pressed: ")), A::Eax()});
    c_.CallLib("ObjectRelease", {A::DataWord(pressed_)});
    c_.MovEaxImm32(1);
    Here(nonePressed);
    Report(fAlert, 0);
    c_.CallLib("ObjectRelease", {A::DataWord(alert_)});
  }
  c_.CallLib("TimerDestruct", {A::DataWord(timerPointer_)});

  // Interactive: the window stays until it is closed.
  c_.ExtCall("msvcrt.dll", "getenv", {A::DataAddress(interactiveName)});
  c_.TestEaxEax();
  const size_t headless = Jump(kJz);
  c_.MovzxEaxByteAtEax();
  c_.TestEaxEax();  // an empty value is no value
  const size_t emptyValue = Jump(kJz);
  Printf(interactiveLine);
  const size_t wait = c_.size();
  c_.CallLib("NativeWindowCountOpen", {});
  c_.TestEaxEax();
  const size_t closed = Jump(kJz);
  c_.CallLib("ProcessEventsEntry", {A::Imm(0), A::Imm(50)});
  c_.JmpRel32(wait);
  Here(closed);
  Here(headless);
  Here(emptyValue);

  c_.CallLib("NativeWindowCountOpen", {});
  c_.TestEaxEax();
  const size_t gone = Jump(kJz);
  c_.CallLib("WindowClose", {A::DataWord(window_), A::Imm(1)});
  Here(gone);
  Printf(summary, {A::DataWord(worked_), A::DataWord(failures_)});
  c_.MovEaxDataWord(failures_);
  End();
  return entry;
}

}  // namespace

size_t WriteWindowProgram(ImageWriter& w) {
  Program program(w);
  return program.Write();
}

}  // namespace sample
