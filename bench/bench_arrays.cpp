// Times the library's typed arrays against the standard library on the
// same data and prints each figure as a ratio to the standard library's
// (below 1 is faster). Best of several runs of each.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "values/arrays/array.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"

namespace {

// Prints the figure and records it for the summary table (aim 0: none).
void Report(const char* what, double library, double standard, double aim = 0) {
  std::printf("%-44s library %9.2f ms   std %9.2f ms   ratio %5.2f\n", what, library * 1e3,
              standard * 1e3, library / standard);
  BenchRecord(what, library / standard, aim);
}

template <typename T>
void Insert(RuntimeArray* a, int32_t index, T value) {
  // The table's insert slot has no element type, so the cast must name the T that fits the array's
  // kind: the Int32 arrays here are driven with uint32_t. An insert at the index just past the
  // last element appends.
  ArraySlotAs<ArrayInsertSlot<T>>(a->table->insert)(a, index, value);
}

void SortIntegers() {
  const int32_t n = 1000000;
  // The fixed seed gives the same numbers on every run of the program, so figures from different
  // builds can be compared.
  std::mt19937 random(12345);
  std::vector<int32_t> source(n);
  for (int32_t& v : source) v = int32_t(random());
  // The last argument is the upper bound, not the count: n - 1 makes room for the n elements
  // copied in below, and -1, further down, makes an empty array.
  RuntimeArray* a = ArrayNew(1, kArrayKindInt32, n - 1);
  std::vector<int32_t> copy;
  // The sort works in place, so the source is copied in again as a step of its own before it;
  // otherwise later runs would meet data already in order.
  const double library = BestSeconds(
      5, [&] { std::memcpy(a->data, source.data(), size_t(n) * 4); }, [&] { a->table->sort(a); });
  const double standard = BestSeconds(
      5, [&] { copy = source; }, [&] { std::sort(copy.begin(), copy.end()); });
  // Sorted integers have only one possible order, so the two buffers must match byte for byte
  // whatever algorithm each side uses.
  if (std::memcmp(a->data, copy.data(), size_t(n) * 4) != 0) std::printf("Int32 sort differs!\n");
  Report("sort 1,000,000 random Int32", library, standard);
  ArrayRelease(a);
}

void SortStrings() {
  const int32_t n = 200000;
  std::mt19937 random(777);
  std::vector<StringRecord*> source(n);
  for (StringRecord*& s : source) {
    std::string text;
    // Gives lengths from 4 to 12, as random() % 9 runs from 0 to 8.
    const int length = 4 + int(random() % 9);
    for (int c = 0; c < length; ++c)
      text += char((random() % 2 ? 'a' : 'A') + random() % 26);
    s = StringMake(text.data(), uint32_t(text.size()), 0x0600);
  }
  RuntimeArray* a = ArrayNew(1, kArrayKindString, n - 1);
  StringFactory* factory = StringFactoryGet();
  std::vector<StringRecord*> copy;
  // The array holds no references of its own here: the buffer is filled
  // directly and emptied before release.
  const double library = BestSeconds(
      3, [&] { std::memcpy(a->data, source.data(), size_t(n) * 4); }, [&] { a->table->sort(a); });
  const double standard = BestSeconds(
      3, [&] { copy = source; },
      [&] {
        // Null sorts before any string, and a string never before itself, which keeps this the
        // strict ordering std::sort requires. The null tests also keep null out of
        // CompareWithFlags.
        std::sort(copy.begin(), copy.end(), [factory](StringRecord* x, StringRecord* y) {
          if (x == y || !y) return false;
          if (!x) return true;
          return factory->CompareWithFlags(x, y, 1, 0) < 0;
        });
      });
  Report("sort 200,000 strings (same comparison)", library, standard, 1.2);
  // The references belong to source, which drops them in the loop below. With the slots zeroed,
  // ArrayRelease finds no strings that it could release a second time.
  std::memset(a->data, 0, size_t(n) * 4);
  ArrayRelease(a);
  for (StringRecord* s : source) StringRelease(s);
}

void SearchAppendRemove() {
  const int32_t n = 20000;
  std::mt19937 random(99);
  std::vector<int32_t> values(n);
  for (int32_t& v : values) v = int32_t(random() % 100000);
  RuntimeArray* a = ArrayNew(1, kArrayKindInt32, n - 1);
  std::memcpy(a->data, values.data(), size_t(n) * 4);
  std::vector<int32_t> probes(2000);
  // Probes are drawn from the values themselves, so every search succeeds. Values may repeat, and
  // std::find stops at the first match, so indexOf has to report the first one too for the sums to
  // agree.
  for (int32_t& p : probes) p = values[random() % n];
  // The sums grow over all the runs, so they can be compared only while both sides use the same
  // run count. They also give the searches a result that is used.
  int64_t sumLibrary = 0, sumStandard = 0;
  const double searchLibrary = BestSeconds(3, [] {}, [&] {
    for (int32_t p : probes)
      sumLibrary += ArraySlotAs<ArrayIndexOfSlot<uint32_t>>(a->table->indexOf)(a, uint32_t(p), -1);
  });
  const double searchStandard = BestSeconds(3, [] {}, [&] {
    for (int32_t p : probes) sumStandard += std::find(values.begin(), values.end(), p) - values.begin();
  });
  if (sumLibrary != sumStandard) std::printf("search results differ!\n");
  Report("indexOf x 2,000 in 20,000 Int32", searchLibrary, searchStandard);
  ArrayRelease(a);

  const int32_t appends = 1000000;
  RuntimeArray* grown = nullptr;
  std::vector<int32_t> pushed;
  const double appendLibrary = BestSeconds(
      3, [&] { ArrayRelease(grown); grown = ArrayNew(1, kArrayKindInt32, -1); },
      [&] { for (int32_t k = 0; k < appends; ++k) Insert<uint32_t>(grown, k, uint32_t(k)); });
  // A new vector, not a cleared one: clear() would keep the capacity, and later runs would be
  // spared the growth that the library's empty array goes through.
  const double appendStandard = BestSeconds(
      3, [&] { pushed = std::vector<int32_t>(); },
      [&] { for (int32_t k = 0; k < appends; ++k) pushed.push_back(k); });
  Report("append 1,000,000 Int32", appendLibrary, appendStandard, 1.5);
  ArrayRelease(grown);

  const int32_t removes = 5000;
  RuntimeArray* shrinking = nullptr;
  std::vector<int32_t> erased;
  const double removeLibrary = BestSeconds(
      3,
      [&] {
        ArrayRelease(shrinking);
        shrinking = ArrayNew(1, kArrayKindInt32, n - 1);
        std::memcpy(shrinking->data, values.data(), size_t(n) * 4);
      },
      [&] {
        // The remainder by n - k, the length left after k removals, keeps the index valid while
        // scattering it: k = 3 gives 23757 % 19997 = 3760. The largest product, 4999 * 7919, still
        // fits an int32_t.
        for (int32_t k = 0; k < removes; ++k) shrinking->table->remove(shrinking, (k * 7919) % (n - k));
      });
  const double removeStandard = BestSeconds(
      3, [&] { erased = values; },
      [&] {
        for (int32_t k = 0; k < removes; ++k) erased.erase(erased.begin() + (k * 7919) % (n - k));
      });
  // Only the 15,000 elements left after the removals are compared; what lies beyond them in the
  // library's buffer does not count.
  if (std::memcmp(shrinking->data, erased.data(), erased.size() * 4) != 0)
    std::printf("remove results differ!\n");
  Report("remove x 5,000 from 20,000 Int32", removeLibrary, removeStandard, 2);
  ArrayRelease(shrinking);
}

}  // namespace

int main() {
  std::printf("typed arrays against the standard library (ratio = library / std)\n");
  SortIntegers();
  SortStrings();
  SearchAppendRemove();
  return 0;
}
