// The generic sort orders anything it can compare and exchange by index.
#include "core/containers/generic_sort.h"

#include <algorithm>
#include <random>
#include <vector>

#include "tests/support/harness.h"

namespace {

struct Data {
  std::vector<int> v;
  int exchanges = 0;
};
int32_t Compare(int32_t a, int32_t b, void* c) {
  auto& v = static_cast<Data*>(c)->v;
  return v[size_t(a)] < v[size_t(b)] ? -1 : v[size_t(a)] > v[size_t(b)] ? 1 : 0;
}
void Exchange(int32_t a, int32_t b, void* c) {
  auto* d = static_cast<Data*>(c);
  std::swap(d->v[size_t(a)], d->v[size_t(b)]);
  ++d->exchanges;
}

TEST(GenericSortTest, OrdersEveryShape) {
  std::mt19937 random(7);
  std::vector<int> big(1000);
  for (int& x : big) x = int(random() % 100);
  struct { std::vector<int> input; const char* why; } const rows[] = {
      {{}, "empty"},
      {{1}, "one element"},
      {{2, 1}, "two"},
      {{5, 4, 3, 2, 1}, "reversed"},
      {{1, 2, 3, 4, 5}, "already sorted"},
      {{3, 1, 3, 1, 3}, "duplicates"},
      {big, "a thousand random values"},
  };
  for (const auto& row : rows) {
    Data d{row.input};
    GenericSort(int32_t(d.v.size()), &Compare, &Exchange, &d);
    std::vector<int> expected = row.input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(d.v, expected) << row.why;
  }
  Data untouched{{2, 1}};
  GenericSort(2, nullptr, &Exchange, &untouched);
  GenericSort(2, &Compare, nullptr, &untouched);
  EXPECT_EQ(untouched.v, (std::vector<int>{2, 1})) << "a null callback does nothing";
}

}  // namespace
