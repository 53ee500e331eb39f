// Times the service timer's serial poll over idle open ports (nothing to
// send, nothing arrived, two watched lines unchanged) against a plain loop
// that asks the same device calls of the same number of ports, and prints
// the ratio (below 1 is faster). Best of several runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "files/serial/serial_port.h"

namespace {

// Being volatile, the counter gives each device call an effect the compiler must keep, so the
// plain loop cannot be optimised away.
volatile int g_calls = 0;
bool Open(SerialPortRecord*) { return true; }
bool Apply(SerialPortRecord*) { return true; }
void Close(SerialPortRecord*) {}
// Null means that nothing has arrived.
StringRecord* Read(SerialPortRecord*) {
  g_calls = g_calls + 1;
  return nullptr;
}
int32_t Write(SerialPortRecord*, const uint8_t*, int32_t count) { return count; }
void Purge(SerialPortRecord*) {}
uint8_t LineState(SerialPortRecord*, int32_t) {
  g_calls = g_calls + 1;
  return 0;
}
void LineOut(SerialPortRecord*, int32_t, bool) {}
// Filled by position, so the order here must follow the fields of SerialNativeLayer.
constexpr SerialNativeLayer kIdle = {&Open, &Apply, &Close, &Read, &Write, &Purge, &LineState,
                                     &LineOut};

// The least state the plain loop needs for a port: watched has one bit per line, and lines holds
// the last value seen of each of the six.
struct PlainPort {
  uint32_t pendingLength;
  uint8_t open, dataPending;
  int32_t watched;
  uint8_t lines[6];
};

}  // namespace

int main() {
  constexpr int kPorts = 32, kPasses = 100000;
  // Set before any port is opened, so that opening and polling reach the idle functions above and
  // no real device.
  SerialNativeLayerSet(&kIdle);
  std::vector<RuntimeObject*> ports;
  // The argument is the upper bound, so 0 makes an array of one element.
  RuntimeArray* watch = ArrayNew1(kArrayKindInt32, 0);
  static_cast<int32_t*>(watch->data)[0] = 1 | 2;
  for (int i = 0; i < kPorts; ++i) {
    RuntimeObject* port = NewObject(&SerialPortClass);
    SerialOpen(port);
    SerialLinesMonitor(port, watch);
    ports.push_back(port);
  }
  const double library = BestSeconds(5, [] {
    for (int p = 0; p < kPasses; ++p) SerialPollAll();
  });
  std::vector<PlainPort> plain(kPorts, PlainPort{0, 1, 0, 3, {}});
  const SerialNativeLayer* layer = &kIdle;
  const double baseline = BestSeconds(5, [&] {
    for (int p = 0; p < kPasses; ++p)
      for (PlainPort& port : plain) {
        if (!port.open) continue;
        if (port.pendingLength) port.pendingLength = 0;
        if (layer->read(nullptr)) port.dataPending = 1;
        // Six lines are tested but two are asked, so an idle port costs one read and two line
        // calls, made through the same kind of function pointers.
        for (int line = 0; line < 6; ++line)
          if (port.watched & (1 << line)) {
            const uint8_t now = layer->lineState(nullptr, line);
            if (now != port.lines[line]) port.lines[line] = now;
          }
      }
  });
  // Seconds for all passes become nanoseconds per port and pass: 0.32 s over 100,000 passes of 32
  // ports is 100 ns.
  const double perPortLibrary = library / kPasses / kPorts * 1e9;
  const double perPortBaseline = baseline / kPasses / kPorts * 1e9;
  std::printf("serial poll of %d idle ports: %.1f ns a port, plain loop %.1f ns (ratio %.2f)\n",
              kPorts, perPortLibrary, perPortBaseline, library / baseline);
  BenchRecord("serial poll of idle ports / plain loop", library / baseline);
  for (RuntimeObject* port : ports) ObjectRelease(port);
  ArrayRelease(watch);
  return 0;
}
