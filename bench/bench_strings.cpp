// Times the library's string entry points and its StringHashTable against
// std::string and std::unordered_map doing the same work on the same data in
// the same run, and prints each figure as a ratio to the standard library's
// (below 1 is faster). Best of several runs of each.
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_support.h"
#include "core/containers/string_hash_table.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"

namespace {

// Prints the figure and records it for the summary table (aim 0: none).
void Report(const char* what, double library, double standard, double aim = 0) {
  std::printf("%-44s library %9.2f ms   std %9.2f ms   ratio %5.2f\n", what, library * 1e3,
              standard * 1e3, library / standard);
  BenchRecord(what, library / standard, aim);
}

// Keeps results alive in the optimiser's eyes.
volatile int64_t g_sink = 0;
// Costs one volatile read and one write per call, the same on both sides of a ratio.
void Sink(int64_t v) { g_sink = g_sink + v; }

// Yields only the letters a to z. The callers rely on this: 'A', "XY" and '#' can never occur in
// the random part by chance.
std::string RandomText(std::mt19937& random, size_t n) {
  std::string text(n, ' ');
  for (char& c : text) c = char('a' + random() % 26);
  return text;
}

// The caller owns the record and has to release it.
StringRecord* Record(const std::string& text) {
  return StringMake(text.data(), uint32_t(text.size()), Encoding::ASCII);
}

struct Case {
  const char* name;
  size_t length;
  int repeats;
};

void StringBenchmarks() {
  const Case cases[] = {{"short (16 bytes)", 16, 200000}, {"long (4096 bytes)", 4096, 5000}};
  for (const Case& c : cases) {
    // Seeding with the length gives the same text in every run of the program, so figures from
    // different runs compare the same work.
    std::mt19937 random(unsigned(c.length));
    const std::string a = RandomText(random, c.length);
    std::string b = a;
    b.back() = 'A';  // equal up to the last byte: compare reads everything
    // Taken from the end, so a search has to cross nearly the whole text: in the 16-byte case the
    // match is at offset 12, unless the same four letters happen to occur earlier.
    const std::string needle = a.substr(a.size() - 4);
    StringRecord* ra = Record(a);
    StringRecord* rb = Record(b);
    StringRecord* rn = Record(needle);
    StringRecord* rr = Record("XY");
    char label[80];
    // The aim set for compare, find and replace of short strings.
    const double shortAim = c.length == 16 ? 1.3 : 0;

    std::snprintf(label, sizeof label, "concat, %s", c.name);
    double lib = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) {
        // The result comes back through this pointer and is released within the same turn,
        // matching the std::string that is built and destroyed in each turn below.
        StringRecord* out = nullptr;
        StringConcat(&out, &ra, &rb);
        Sink(out->length);
        StringRelease(out);
      }
    });
    double std_ = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) {
        std::string out = a + b;
        Sink(int64_t(out.size()));
      }
    });
    Report(label, lib, std_);

    std::snprintf(label, sizeof label, "compare, %s", c.name);
    lib = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) Sink(StringCompareEntry(ra, rb, 1));
    });
    std_ = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) Sink(a.compare(b));
    });
    // For the long case shortAim is 0, which BenchRecord prints as a dash.
    Report(label, lib, std_, shortAim);

    std::snprintf(label, sizeof label, "find, %s", c.name);
    lib = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) Sink(StringFindBytesEntry(1, ra, rn));
    });
    std_ = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) Sink(int64_t(a.find(needle)));
    });
    Report(label, lib, std_, shortAim);

    std::snprintf(label, sizeof label, "replace all, %s", c.name);
    // Replacing one byte by two makes the result one byte longer per match. Random text of 4,096
    // letters has about 158 matches.
    StringRecord* one = Record("a");
    lib = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) {
        StringRecord* out = StringReplaceAllBytesEntry(ra, one, rr);
        Sink(out->length);
        StringRelease(out);
      }
    });
    std_ = BestSeconds(5, [&] {
      for (int i = 0; i < c.repeats; ++i) {
        std::string out;
        out.reserve(a.size());
        // Copies the stretch before each match, then "XY", and resumes behind the match. "banana"
        // becomes "bXYnXYnXY"; there the last append starts at the end of the text and adds
        // nothing.
        size_t from = 0, at;
        while ((at = a.find('a', from)) != std::string::npos) {
          out.append(a, from, at - from);
          out += "XY";
          from = at + 1;
        }
        out.append(a, from, std::string::npos);
        Sink(int64_t(out.size()));
      }
    });
    Report(label, lib, std_, shortAim);
    for (StringRecord* r : {ra, rb, rn, rr, one}) StringRelease(r);
  }
}

void HashTableBenchmarks() {
  const int n = 100000;
  std::mt19937 random(4242);
  std::vector<std::string> keys(n), misses(n);
  for (int i = 0; i < n; ++i) {
    // The index at the end makes every key unique even if the letters repeat, so the table ends up
    // with exactly n entries.
    keys[size_t(i)] = RandomText(random, 12) + std::to_string(i);
    // No key contains '#', so none of these can ever be found.
    misses[size_t(i)] = RandomText(random, 12) + "#";
  }
  // Built ahead of the timing, so that inserts and lookups are measured without the cost of making
  // records; the std::string keys are ready in the same way.
  std::vector<StringRecord*> keyRecords, missRecords;
  for (int i = 0; i < n; ++i) {
    keyRecords.push_back(Record(keys[size_t(i)]));
    missRecords.push_back(Record(misses[size_t(i)]));
  }
  StringHashTable* table = nullptr;
  std::unordered_map<std::string, void*> map;
  const double libInsert = BestSeconds(3, [&] {
    // From the second run on, the table of the run before is dropped first. The last one is kept,
    // because the lookups and the iteration below use it.
    if (table) StringHashTableDelete(table, 1);
    table = StringHashTableNew(0, true);
    for (int i = 0; i < n; ++i)
      StringHashTableInsert(table, keyRecords[size_t(i)], &keys[size_t(i)]);
  });
  const double stdInsert = BestSeconds(3, [&] {
    map.clear();
    // clear may leave the bucket array at its old size; rehash(0) asks for one that fits the empty
    // map, so that a run does not profit from the growth of the run before.
    map.rehash(0);
    // The stored values point into `keys`, as they do in the table, so that vector must not be
    // resized while either is in use.
    for (int i = 0; i < n; ++i) map[keys[size_t(i)]] = &keys[size_t(i)];
  });
  Report("hash table insert 100,000", libInsert, stdInsert);

  double lib = BestSeconds(5, [&] {
    void* value = nullptr;
    for (int i = 0; i < n; ++i) Sink(StringHashTableLookup(table, keyRecords[size_t(i)], &value));
  });
  double std_ = BestSeconds(5, [&] {
    for (int i = 0; i < n; ++i) Sink(int64_t(map.count(keys[size_t(i)])));
  });
  Report("hash table lookup hit", lib, std_);

  lib = BestSeconds(5, [&] {
    void* value = nullptr;
    for (int i = 0; i < n; ++i) Sink(StringHashTableLookup(table, missRecords[size_t(i)], &value));
  });
  std_ = BestSeconds(5, [&] {
    for (int i = 0; i < n; ++i) Sink(int64_t(map.count(misses[size_t(i)])));
  });
  Report("hash table lookup miss", lib, std_);

  lib = BestSeconds(5, [&] {
    // The iterator has to be advanced once before its first key is read. Making and deleting it
    // count towards the time.
    StringHashTableIterator* it = StringHashTableIteratorNew(table);
    while (StringHashTableIteratorNext(it)) Sink(StringHashTableIteratorKey(it)->length);
    StringHashTableIteratorDelete(it, 1);
  });
  std_ = BestSeconds(5, [&] {
    for (const auto& entry : map) Sink(int64_t(entry.first.size()));
  });
  Report("hash table iterate", lib, std_);
  // The table goes before the key records, so it never outlives a key that it may still refer to.
  StringHashTableDelete(table, 1);
  for (StringRecord* r : keyRecords) StringRelease(r);
  for (StringRecord* r : missRecords) StringRelease(r);
}

}  // namespace

int main() {
  StringBenchmarks();
  HashTableBenchmarks();
  return 0;
}
