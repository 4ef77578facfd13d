// Atoms with exactly three bonded neighbours, as the improper dihedral and
// improper torsion assignments visit them.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "forcefield/atom_properties.h"
#include "forcefield/param_tables.h"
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

}  // namespace varnos
