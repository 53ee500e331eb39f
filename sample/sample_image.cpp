// Writes the code image of the sample application: a little program in
// hand-assembled x86 that works with the library's strings, catches an
// exception raised inside the library with a handler marker, adds a class of
// its own, makes an object of it and calls its event handler, printing what
// it did through the C run-time's printf; then runs the window program
// (window_program.h), whose failures are the exit code.
//
//   sample_image <out file>
#include <cstdio>
#include <fstream>

#include "sample/window_program.h"
#include "tools/imagetool/image_writer.h"

namespace {

using imagetool::CodeWriter;
using imagetool::ImageWriter;

// printf(format, eax) through the C run-time: kind-4 fix-ups.
void PrintEax(CodeWriter& c, uint32_t format) {
  c.PushEax();
  c.PushDataAddress(format);
  c.ExtCall("msvcrt.dll", "printf");
  c.AddEsp(8);
}

// eax = the text of the string holder at [ebp+k].
void TextOfHolder(CodeWriter& c, int8_t k) {
  c.LeaEaxEbpDisp(k);
  c.PushEax();
  c.CallLib("StringTextPointer");
  c.AddEsp(4);
}

// Pushes the address of the holder at [ebp+k].
void PushHolder(CodeWriter& c, int8_t k) {
  c.LeaEaxEbpDisp(k);
  c.PushEax();
}

void ReleaseHolder(CodeWriter& c, int8_t k) {
  c.PushEbpDisp(k);
  c.CallLib("StringRelease");
  c.AddEsp(4);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_image <out file>\n");
    return 2;
  }
  ImageWriter w;
  const uint32_t banner = w.AddCString("Sample application: running its own code image\n");
  const uint32_t showText = w.AddCString("  joined:  \"%s\"\n");
  const uint32_t showLength = w.AddCString("  %s\n");
  const uint32_t showTrimmed = w.AddCString("  trimmed: \"%s\"\n");
  const uint32_t done = w.AddCString("Done.\n");
  const uint32_t hello = w.AddConstString("Hello, ");
  const uint32_t world = w.AddConstString("world of strings   ");
  const uint32_t lengthLabel = w.AddConstString("length in bytes: ");
  const uint32_t caught = w.AddCString("  caught:  %s, raised inside the library\n");
  const uint32_t notRaised = w.AddCString("  the raise did not arrive\n");
  const uint32_t handled = w.AddCString("  event:   the %s object's handler ran\n");
  const uint32_t noHandler = w.AddCString("  event:   no handler found\n");
  const uint32_t className = w.AddCString("SampleGreeter");
  const uint32_t eventName = w.AddCString("Greet");
  // The application's class: a RuntimeClass record (80 bytes) with one
  // event slot (24 bytes). Its pointers are filled in by the code.
  const uint32_t cls = w.AlignData(8);
  for (int i = 0; i < 80; ++i) w.data().push_back(0);
  imagetool::Set32(w.data(), cls + 12, 24);  // instance size: the header only
  imagetool::Set32(w.data(), cls + 52, 1);   // one event slot
  const uint32_t slot = w.AlignData(8);
  for (int i = 0; i < 24; ++i) w.data().push_back(0);

  // int main(CodeImage* image)
  // locals: [ebp-4] greeting, [ebp-8] name, [ebp-12] joined, [ebp-16] digits,
  //         [ebp-20] label + digits, [ebp-24] trimmed, [ebp-28] label,
  //         [ebp-32] the window program's failures
  CodeWriter& c = w.code();
  const size_t main = c.size();
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(36);
  for (int8_t k = -4; k >= -28; k -= 4) c.MovEbpDispImm32(k, 0);

  c.PushDataAddress(banner);
  c.ExtCall("msvcrt.dll", "printf");
  c.AddEsp(4);

  // The constants live in the data section; their holders take no reference
  // (a constant's count never reaches 0).
  c.PushConstString(hello);
  c.PopEax();
  c.MovEbpDispEax(-4);
  c.PushConstString(world);
  c.PopEax();
  c.MovEbpDispEax(-8);
  c.PushConstString(lengthLabel);
  c.PopEax();
  c.MovEbpDispEax(-28);

  // joined = greeting + name
  PushHolder(c, -8);
  PushHolder(c, -4);
  PushHolder(c, -12);
  c.CallLib("StringConcat");
  c.AddEsp(12);
  TextOfHolder(c, -12);
  PrintEax(c, showText);

  // digits = IntegerToString(StringLength(joined)); label + digits
  PushHolder(c, -12);
  c.CallLib("StringLength");
  c.AddEsp(4);
  c.PushEax();
  PushHolder(c, -16);
  c.CallLib("IntegerToString");
  c.AddEsp(8);
  PushHolder(c, -16);
  PushHolder(c, -28);
  PushHolder(c, -20);
  c.CallLib("StringConcat");
  c.AddEsp(12);
  TextOfHolder(c, -20);
  PrintEax(c, showLength);

  // trimmed = Trim(joined), handing joined's reference over (by value)
  c.PushEbpDisp(-12);
  c.MovEbpDispImm32(-12, 0);
  PushHolder(c, -24);
  c.CallLib("StringTrim");
  c.AddEsp(8);
  TextOfHolder(c, -24);
  PrintEax(c, showTrimmed);

  ReleaseHolder(c, -16);
  ReleaseHolder(c, -20);
  ReleaseHolder(c, -24);

  const size_t callRisky = c.size() + 1;
  c.CallRel32(0);  // RiskyPart, placed below
  const size_t callObjects = c.size() + 1;
  c.CallRel32(0);  // ObjectPart
  const size_t callWindow = c.size() + 1;
  c.CallRel32(0);  // the window program
  c.MovEbpDispEax(-32);

  c.PushDataAddress(done);
  c.ExtCall("msvcrt.dll", "printf");
  c.AddEsp(4);
  c.MovEaxEbpDisp(-32);
  c.Leave();
  c.Ret();

  // void RiskyPart(): raises through the library; the handler marker after
  // the call takes the exception into [ebp-4].
  const size_t risky = c.size();
  c.PatchRel32(callRisky, risky);
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(8);
  c.MovEbpDispImm32(-4, 0);
  c.CallLib("RaiseOutOfBounds");
  const size_t handler = c.HandlerBegin(-4);
  c.MovEaxEbpDisp(-4);
  c.MovEaxEaxDisp(4);  // the exception's class
  c.MovEaxEaxDisp(8);  // its name
  PrintEax(c, caught);
  c.PushEbpDisp(-4);
  c.CallLib("ObjectRelease");
  c.AddEsp(4);
  c.Leave();
  c.Ret();
  c.HandlerEnd(handler);
  c.PushDataAddress(notRaised);
  c.ExtCall("msvcrt.dll", "printf");
  c.AddEsp(4);
  c.Leave();
  c.Ret();

  // void Greet(RuntimeObject* self): the event handler.
  const size_t greet = c.size();
  c.PushEbp();
  c.MovEbpEsp();
  c.MovEaxEbpDisp(8);
  c.MovEaxEaxDisp(4);
  c.MovEaxEaxDisp(8);
  PrintEax(c, handled);
  c.Leave();
  c.Ret();

  // void ObjectPart(): adds the class to the class list, makes an object,
  // finds the handler of its event slot 1 and calls it.
  const size_t objects = c.size();
  c.PatchRel32(callObjects, objects);
  c.PushEbp();
  c.MovEbpEsp();
  c.SubEsp(8);
  c.MovDataWordAddress(cls + 8, className);
  c.MovDataWordAddress(cls + 56, slot);
  c.MovDataWordAddress(slot + 0, eventName);
  c.MovDataWordAddress(slot + 16, uint32_t(greet), true);
  c.PushDataAddress(cls);
  c.CallLib("ClassRegister");
  c.AddEsp(4);
  c.PushDataAddress(cls);
  c.CallLib("NewObject");
  c.AddEsp(4);
  c.MovEbpDispEax(-4);
  c.PushImm32(1);
  c.PushEbpDisp(-4);
  c.CallLib("EventHandlerGet");
  c.AddEsp(8);
  c.TestEaxEax();
  const size_t noHandlerJump = c.JccRel32(4);  // jz
  c.PushEbpDisp(-4);
  c.CallEax();
  c.AddEsp(4);
  const size_t releaseJump = c.size() + 1;
  c.JmpRel32(0);
  c.PatchRel32(noHandlerJump, c.size());
  c.PushDataAddress(noHandler);
  c.ExtCall("msvcrt.dll", "printf");
  c.AddEsp(4);
  c.PatchRel32(releaseJump, c.size());
  c.PushEbpDisp(-4);
  c.CallLib("ObjectRelease");
  c.AddEsp(4);
  c.Leave();
  c.Ret();

  c.PatchRel32(callWindow, sample::WriteWindowProgram(w));

  w.AddSymbol(uint32_t(main), "SampleMain");
  w.AddSymbol(uint32_t(risky), "RiskyPart");
  w.AddSymbol(uint32_t(greet), "Greet");
  w.AddSymbol(uint32_t(objects), "ObjectPart");
  w.AddText("Sample application", 0x08000100);

  std::vector<uint8_t> image = w.Serialize();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  return out ? 0 : 1;
}
