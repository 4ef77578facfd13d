/*
 * Checks the parameter keys, the indexed key list and the start values of the torsion tables. Keys
 * come first, since the list compares them as text and two spellings of one term must give one
 * string. The list is then driven by random writes beside a plain vector, and after each step its
 * answers must equal those of simple scans over that vector. The last test uses the shared torsion
 * tables and resets them before and after.
 */
#include "forcefield/param_tables.h"

#include "frame/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace varnos {
namespace {

TEST(ParamKeys, CanonicalOrders) {
  struct Case {
    ParamKey key;
    const char* text;
  };
  // Signs are dropped and the order is made canonical: pair_key(-7, 3) gives 0003 then 0007. A
  // torsion is ordered by its inner pair, so 9-4-3-1 turns round to 1-3-4-9; equal inner classes
  // leave the choice to the outer ones.
  const Case cases[] = {
      {pair_key(12, 5), "00050012"},
      {pair_key(5, 12), "00050012"},
      {pair_key(-7, 3), "00030007"},
      {angle_key(7, 1, 3), "000300010007"},
      {angle_key(3, 1, 7), "000300010007"},
      {torsion_key(2, 5, 5, 1), "0001000500050002"},
      {torsion_key(1, 5, 5, 2), "0001000500050002"},
      {torsion_key(9, 3, 4, 1), "0009000300040001"},
      {torsion_key(9, 4, 3, 1), "0001000300040009"},
      {written_key(9, 1, 0, 0), "0009000100000000"},
      {written_key(1, 2, -3, -4), "0001000200030004"},
      {written_key(1, 2, 3, 4, 5), "00010002000300040005"},
      {last_pair_key(1, 2, 9, 4), "0001000200040009"},
      {last_pair_key(1, 2, 4, 9), "0001000200040009"},
      {written_key(12345, 7), "23450007"},  // a numeral keeps the last four digits
  };
  for (const Case& c : cases) EXPECT_EQ(c.key.str(), c.text);
  // Each numeral is the four-digit numeral conversion of the class number.
  for (int n : {0, 7, -7, 123, 999, 1000, 5000, 9999, 12345, -2147483647}) {
    ParamKey k;
    k.add(n);
    int number = n, size = 4;
    EXPECT_EQ(k.str(), inttotext(number, 4, size)) << n;
  }
  EXPECT_TRUE(angle_key_reversed(9, 2));
  EXPECT_FALSE(angle_key_reversed(2, 9));
  EXPECT_FALSE(angle_key_reversed(4, 4));
}

// Reference: the linear scans that the index replaces.
int scan_first(const std::vector<std::string>& keys, const std::string& key) {
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (!key.empty() && keys[i] == key) return static_cast<int>(i) + 1;
  return 0;
}
int scan_count(const std::vector<std::string>& keys) {
  // The count ends at the first blank, so "a", "", "b" counts 1.
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (keys[i].empty()) return static_cast<int>(i);
  return static_cast<int>(keys.size());
}

TEST(KeyList, IndexAgreesWithLinearScanUnderRandomWrites) {
  constexpr int capacity = 40;
  KeyList list(capacity, 8);
  Array1<double> values;
  list.on_grow([&](int n) { n > 0 ? values.resize(n) : values.release(); });
  std::vector<std::string> ref(capacity);
  std::mt19937 rng(7);
  // The 36 ordered draws give only 21 different keys, so duplicates are frequent among 40 slots.
  auto random_key = [&] { return pair_key(1 + static_cast<int>(rng() % 6), 1 + static_cast<int>(rng() % 6)).str(); };
  for (int step = 0; step < 4000; ++step) {
    // Case 3 writes nothing, and case 2 clears only on steps divisible by 500.
    const int op = static_cast<int>(rng() % 4);
    if (op == 0) {  // write an entry directly (records appended by running number, replaced, blanked)
      const int i = 1 + static_cast<int>(rng() % capacity);
      const std::string k = rng() % 5 == 0 ? std::string() : random_key();
      list.set(i, k);
      ref[static_cast<std::size_t>(i - 1)] = k;
      ASSERT_GE(values.size(), list.stored());
    } else if (op == 1) {  // store by key: first slot blank or equal
      const std::string k = random_key();
      // Stays 0 when no slot is blank or equal; the store must then change nothing.
      int expect = 0;
      for (int i = 1; i <= capacity && expect == 0; ++i)
        if (ref[static_cast<std::size_t>(i - 1)].empty() || ref[static_cast<std::size_t>(i - 1)] == k) expect = i;
      ASSERT_EQ(list.store(k), expect);
      if (expect) ref[static_cast<std::size_t>(expect - 1)] = k;
    } else if (op == 2 && step % 500 == 0) {
      list.clear();
      for (auto& k : ref) k.clear();
      ASSERT_EQ(values.size(), 0);
    }
    const std::string probe = random_key();
    const int count = scan_count(ref);
    ASSERT_EQ(list.count(), count);
    ASSERT_EQ(list.find(probe), scan_first(ref, probe));
    // lookup stops at the first blank while find passes it: with "a", "", "b", find gives 3 for
    // "b" and lookup gives 0.
    const int live = scan_first(std::vector<std::string>(ref.begin(), ref.begin() + count), probe);
    ASSERT_EQ(list.lookup(probe), live);
    for (int i = 1; i <= capacity; ++i) ASSERT_EQ(list(i), ref[static_cast<std::size_t>(i - 1)]);
  }
  EXPECT_EQ(list.find(""), 0);
}

TEST(KeyList, FullListHasNoSlotForANewKeyButReplacesAnOldOne) {
  KeyList list(2, 8);
  EXPECT_EQ(list.store(pair_key(1, 2)), 1);
  EXPECT_EQ(list.store(pair_key(1, 3)), 2);
  EXPECT_EQ(list.count(), 2);
  EXPECT_EQ(list.store(pair_key(1, 4)), 0);
  // Classes 3 and 1 make the same key as 1 and 3, already in slot 2.
  EXPECT_EQ(list.store(pair_key(3, 1)), 2);
}

TEST(ParamTables, TorsionEntriesStartWithTheMarkerInFoldsOneToThree) {
  reset_parameter_tables();
  // Writing entry 5 directly leaves entries 1 to 4 blank.
  prm_torsion.prm_torsion_key.set(5, torsion_key(1, 2, 3, 4));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(prm_torsion.torsion_fold(k)(1, 5), 1000.0);
    EXPECT_EQ(prm_torsion.torsion_fold(k)(2, 5), 1000.0);
  }
  EXPECT_EQ(prm_torsion.prm_torsion_fold4(1, 5), 0.0);
  EXPECT_EQ(prm_torsion.prm_torsion_key.count(), 0);  // entry 1 is still blank
  // The tables are global, so the entry must not remain for later tests.
  reset_parameter_tables();
}

}  // namespace
}  // namespace varnos
