// Atoms with exactly three bonded neighbours, as the improper dihedral and
// improper torsion assignments visit them.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "forcefield/param_tables.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/topology.h"

namespace varnos {

struct TrivalentCentre {
  int centre = 0;
  int centre_class = 0;
  int atom[3] = {0, 0, 0};  // the neighbours in the order of the 1-2 list
  int cls[3] = {0, 0, 0};   // their classes

  // 6 when the three neighbour classes are equal, 2 when two are, else 1.
  double symmetry() const {
    if (cls[0] == cls[1] && cls[1] == cls[2]) return 6.0;
    if (cls[0] == cls[1] || cls[1] == cls[2] || cls[0] == cls[2]) return 2.0;
    return 1.0;
  }
};

// Calls f(centre) for every atom with exactly three bonded neighbours, in atom order.
template <class F>
void for_each_trivalent_centre(F&& f) {
  const Array1<int>& cls = atom_properties.atom_class;
  for (int x = 1; x <= atom_table.atom_count; ++x) {
    if (connectivity.count_12(x) != 3) continue;
    TrivalentCentre tc;
    tc.centre = x;
    tc.centre_class = cls(x);
    for (int m = 0; m < 3; ++m) {
      tc.atom[m] = connectivity.list_12(m + 1, x);
      tc.cls[m] = cls(tc.atom[m]);
    }
    f(tc);
  }
}

// The live entries of a list whose key equals any of the keys, ascending and
// each once: the entries a scan of the list would visit.
inline std::vector<int> matching_entries(const KeyList& keys, std::initializer_list<ParamKey> wanted) {
  const int n = keys.count();
  std::vector<int> found;
  for (const ParamKey& key : wanted)
    for (int k : keys.entries(key)) {
      if (k > n) break;
      found.push_back(k);
    }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

// The orderings of a centre's three neighbours whose key matches live
// entries: key_of(c1, c2, c3) makes the key of the neighbour classes in one
// ordering (order[o] lists the neighbours of ordering o).  Gives (entry,
// ordering) pairs sorted by entry, then by ordering: the terms in the order a
// scan of the list meets them.
template <class KeyOf>
std::vector<std::pair<int, int>> ordered_matches(const KeyList& keys, const TrivalentCentre& tc,
                                                 const int (&order)[6][3], KeyOf key_of) {
  const int n = keys.count();
  std::vector<std::pair<int, int>> hits;
  for (int o = 0; o < 6; ++o) {
    const int* p = order[o];
    for (int k : keys.entries(key_of(tc.cls[p[0]], tc.cls[p[1]], tc.cls[p[2]]))) {
      if (k > n) break;
      hits.emplace_back(k, o);
    }
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

// The wildcard entries of a centre without an ordered match: those keyed by
// the centre and one neighbour (key_of(class) with the neighbour's class),
// else those keyed by the centre alone (key_of(0)).  Empty when neither exists.
template <class KeyOf>
std::vector<int> wildcard_matches(const KeyList& keys, const TrivalentCentre& tc, KeyOf key_of) {
  std::vector<int> found = matching_entries(keys, {key_of(tc.cls[0]), key_of(tc.cls[1]), key_of(tc.cls[2])});
  if (found.empty()) found = matching_entries(keys, {key_of(0)});
  return found;
}

}  // namespace varnos
