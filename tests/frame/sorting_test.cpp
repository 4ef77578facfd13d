/*
 * Checks the sorting routines on hand-worked lists and on random ones. The routines work in place
 * on a raw pointer and a count. The keyed variants also fill an array with the 1-based original
 * position of each sorted value, and the variants that drop duplicates shrink the count passed to
 * them. The random test uses the standard library's sort and unique as its reference.
 */
#include "frame/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace varnos {
namespace {

TEST(HeapsortTest, ShortListsAreLeftAlone) {
  std::vector<int> list = {9};
  std::vector<int> key = {0};
  sortintkey(1, list.data(), key.data());
  EXPECT_EQ(list, std::vector<int>{9});
  // The key is pure output: the initial 0 becomes 1 even though a single value needs no sorting.
  EXPECT_EQ(key, std::vector<int>{1});
  int n = 0;
  sortintuniq(n, list.data());
  EXPECT_EQ(n, 0);
  sortint(0, list.data());
  EXPECT_EQ(list, std::vector<int>{9});
}

TEST(HeapsortTest, HandTracedCases) {
  std::vector<int> uniq = {3, 1, 3, 2, 1};
  int n = 5;
  sortintuniq(n, uniq.data());
  EXPECT_EQ(n, 3);
  // Only the first n entries are compared, since nothing is asserted about what lies beyond the
  // reduced count.
  EXPECT_EQ(std::vector<int>(uniq.begin(), uniq.begin() + 3), (std::vector<int>{1, 2, 3}));

  std::vector<int> mod = {21, 12, 11, 2};
  sortintmod(4, mod.data(), 10);
  // The remainders are 1, 2, 1, 2, and equal remainders are ordered by value, so 11 precedes 21
  // and 2 precedes 12.
  EXPECT_EQ(mod, (std::vector<int>{11, 21, 2, 12}));

  // Truncating division: a negative value has a negative remainder.
  std::vector<int> signed_mod = {3, -7, 13, -3};
  sortintmod(4, signed_mod.data(), 10);
  EXPECT_EQ(signed_mod, (std::vector<int>{-7, -3, 3, 13}));

  std::vector<double> reals = {0.5, 0.1, 0.3};
  std::vector<int> key(3);
  sortrealkey(3, reals.data(), key.data());
  EXPECT_EQ(reals, (std::vector<double>{0.1, 0.3, 0.5}));
  EXPECT_EQ(key, (std::vector<int>{2, 3, 1}));

  std::vector<double> close = {1.0000000001, 1.0, 1.0};
  n = 3;
  sortrealuniq(n, close.data());
  EXPECT_EQ(n, 2);
  EXPECT_EQ(close[0], 1.0);
  // Values 1e-10 apart must stay distinct; only the repeated 1.0 is dropped.
  EXPECT_EQ(close[1], 1.0000000001);
}

// Equal values leave the heap in a fixed order, traced by hand through the
// sift-down steps: three equal values end up keyed 2, 3, 1.
TEST(HeapsortTest, EqualValuesComeOutInTheHeapOrder) {
  std::vector<int> list = {5, 5, 5};
  std::vector<int> key(3);
  sortintkey(3, list.data(), key.data());
  // A stable sort would give 1, 2, 3 here, so replacing the algorithm can break this even when the
  // values are sorted correctly.
  EXPECT_EQ(key, (std::vector<int>{2, 3, 1}));
}

TEST(HeapsortTest, KeysFollowTheirValuesOnLargeLists) {
  std::mt19937 engine(12345);
  std::uniform_int_distribution<int> values(-50, 50);
  // With 1000 draws from 101 possible values, duplicates are certain in the last list.
  for (int n : {2, 3, 17, 1000}) {
    std::vector<int> original(n);
    for (int& v : original) v = values(engine);
    std::vector<int> list = original;
    std::vector<int> key(n);
    sortintkey(n, list.data(), key.data());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    std::vector<int> seen(n + 1, 0);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(list[i], original[key[i] - 1]);
      ++seen[key[i]];
    }
    // Slot 0 is skipped because keys start at 1; a count of one everywhere else proves the keys
    // are a permutation.
    EXPECT_TRUE(std::all_of(seen.begin() + 1, seen.end(), [](int c) { return c == 1; }));

    std::vector<int> uniq = original;
    int m = n;
    sortintuniq(m, uniq.data());
    std::vector<int> expected = original;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(std::vector<int>(uniq.begin(), uniq.begin() + m), expected);
  }
}

}  // namespace
}  // namespace varnos
