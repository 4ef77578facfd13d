// MMFF94 torsion parameters: the torsion type from small rings and pi bonds,
// the tables of that type searched under five levels of atom-type
// equivalence, and the empirical rule of the two central atoms where no table
// serves.
#include <algorithm>
#include <cmath>
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/mmff_tables.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/atoms.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

// U and V of a central atom by atomic number; false for other elements.
bool torsion_element(int z, double& u, double& v) {
  switch (z) {
    case 6: u = 2.0; v = 2.12; return true;
    case 7: u = 2.0; v = 1.5; return true;
    case 8: u = 2.0; v = 0.2; return true;
    case 14: u = 1.25; v = 1.22; return true;
    case 15: u = 1.25; v = 2.4; return true;
    case 16: u = 1.25; v = 0.49; return true;
    default: return false;
  }
}

// Folds 1 to 3 of torsion i: (amplitude, phase) each.
struct Folds {
  double value[3][2] = {{0, 0}, {0, 0}, {0, 0}};
  bool any_missing() const {
    for (const auto& f : value)
      if (f[0] == MMFF_MISSING || f[1] == MMFF_MISSING) return true;
    return false;
  }
};

Folds table_folds(Array2<double>& (*fold)(int), int entry) {
  Folds f;
  for (int k = 1; k <= 3; ++k) {
    f.value[k - 1][0] = fold(k)(1, entry);
    f.value[k - 1][1] = fold(k)(2, entry);
  }
  return f;
}
Array2<double>& general_fold(int k) { return prm_torsion.torsion_fold(k); }
Array2<double>& ring4_fold(int k) { return prm_torsion.torsion4_fold(k); }
Array2<double>& ring5_fold(int k) { return prm_torsion.torsion5_fold(k); }
Array2<double>& type1_fold(int k) { return prm_mmff.torsion_fold(1, k); }
Array2<double>& type2_fold(int k) { return prm_mmff.torsion_fold(2, k); }

// True when atom a can hold a double bond to its neighbour b: its class marks
// a double bond (mltb 2), it is not aromatic (the multiple bonds of an
// aromatic atom lie in its ring), and no other neighbour that is a terminal
// atom with a double-bond mark already holds it (the oxygen of a carbonyl
// carbon or of a sulfoxide sulfur).
bool can_carry_double_bond(int a, int b) {
  const PrmMmff& m = prm_mmff;
  const int c = atom_properties.atom_class(a);
  if (m.prop(4, c) != 2 || m.prop(5, c) != 0) return false;
  for (int n = 1; n <= connectivity.count_12(a); ++n) {
    const int t = connectivity.list_12(n, a);
    if (t != b && connectivity.count_12(t) == 1 && m.prop(4, atom_properties.atom_class(t)) == 2) return false;
  }
  return true;
}

// The empirical rule of the central atoms j and k, whose bond is a single
// bond between multiply bonded atoms when flagged_jk (an MMFF-PIBOND pair);
// false when the rule needs U, V or a coordination product that the central
// atoms do not have.  The bond orders of the rule are inferred: an aromatic
// bond joins two aromatic atoms and is not flagged, a double bond joins two
// atoms that can both carry it and is not flagged; every other bond is
// single.  Both atoms of an inferred double bond carry the double-bond mark,
// so the rule's reduced factor for a double bond without it never applies
// (the single-bond rules give that factor to such pairs of other elements).
bool empirical_torsion(int j, int k, bool flagged_jk, Folds& f) {
  const PrmMmff& m = prm_mmff;
  const int cj = atom_properties.atom_class(j), ck = atom_properties.atom_class(k);
  const int zj = atom_properties.atomic_number(j), zk = atom_properties.atomic_number(k);
  const int crd_j = m.prop(1, cj), crd_k = m.prop(1, ck);
  const int val_j = m.prop(2, cj), val_k = m.prop(2, ck);
  const int pilp_j = m.prop(3, cj), pilp_k = m.prop(3, ck);
  const int mltb_j = m.prop(4, cj), mltb_k = m.prop(4, ck);
  const int arom_j = m.prop(5, cj), arom_k = m.prop(5, ck);
  const int lin_j = m.prop(6, cj), lin_k = m.prop(6, ck);
  double uj = 0.0, vj = 0.0, uk = 0.0, vk = 0.0;
  const bool has_j = torsion_element(zj, uj, vj), has_k = torsion_element(zk, uk, vk);
  const bool uv = has_j && has_k;
  const int n = (crd_j - 1) * (crd_k - 1);
  f = Folds();
  f.value[1][1] = 180.0;

  enum class Outcome { zero, v2, v3 };
  Outcome outcome = Outcome::v3;
  double factor = 0.0;  // V2 = factor * sqrt(Uj Uk)
  double fixed_v2 = 0.0;
  bool fixed = false;
  auto pair_is = [&](int a, int b) { return val_j == a && val_k == b; };
  if (lin_j == 1 || lin_k == 1) {
    outcome = Outcome::zero;
  } else if (arom_j == 1 && arom_k == 1 && !flagged_jk) {
    const double pi = pilp_j == 0 && pilp_k == 0 ? 0.5 : 0.3;
    const bool low = pair_is(3, 4) || pair_is(4, 3) || pair_is(3, 34) || pair_is(34, 3) || pair_is(4, 34) ||
                     pair_is(34, 4) || pair_is(34, 34);
    outcome = Outcome::v2;
    factor = (low ? 3.0 : 6.0) * pi;
  } else if (!flagged_jk && can_carry_double_bond(j, k) && can_carry_double_bond(k, j)) {
    outcome = Outcome::v2;
    factor = 6.0;
  } else if (crd_j == 4 && crd_k == 4) {
    outcome = Outcome::v3;
  } else if ((crd_j == 4 && crd_k == 3) || (crd_k == 4 && crd_j == 3)) {
    const int val = crd_j == 3 ? val_j : val_k, mltb = crd_j == 3 ? mltb_j : mltb_k;
    outcome = val == 4 || val == 34 || mltb != 0 ? Outcome::zero : Outcome::v3;
  } else if ((crd_j == 4 && crd_k == 2) || (crd_k == 4 && crd_j == 2)) {
    const int val = crd_j == 2 ? val_j : val_k, mltb = crd_j == 2 ? mltb_j : mltb_k;
    outcome = val == 3 || mltb != 0 ? Outcome::zero : Outcome::v3;
  } else if (crd_j == 4 || crd_k == 4) {
    outcome = Outcome::v3;
  } else if (pilp_j == 1 && pilp_k == 1) {
    outcome = Outcome::zero;
  } else if ((pilp_j != 0 && mltb_k != 0) || (pilp_k != 0 && mltb_j != 0)) {
    const int mltb_pilp = pilp_j != 0 && mltb_k != 0 ? mltb_j : mltb_k;
    const bool row1 = mmff_periodic_row(zj) == 1 && mmff_periodic_row(zk) == 1;
    outcome = Outcome::v2;
    factor = 6.0 * (mltb_pilp == 1 ? 0.5 : row1 ? 0.3 : 0.15);
  } else if ((mltb_j == 1 || mltb_k == 1) && !(zj == 6 && zk == 6)) {
    outcome = Outcome::v2;
    factor = 6.0 * 0.4;
  } else if (mltb_j != 0 && mltb_k != 0) {
    outcome = Outcome::v2;
    factor = 6.0 * 0.15;
  } else if ((zj == 8 || zj == 16) && (zk == 8 || zk == 16)) {
    fixed = true;
    fixed_v2 = zj == 8 && zk == 8 ? -2.0 : zj == 16 && zk == 16 ? -8.0 : -4.0;
  }

  if (fixed) {
    f.value[1][0] = fixed_v2;
  } else if (outcome == Outcome::v2) {
    if (!uv) return false;
    f.value[1][0] = factor * std::sqrt(uj * uk);
  } else if (outcome == Outcome::v3) {
    if (!uv || n == 0) return false;
    f.value[2][0] = std::sqrt(vj * vk) / n;
  }
  return true;
}

}  // namespace

void ktorsmmff() {
  PrmMmff& m = prm_mmff;
  PrmTorsion& pt = prm_torsion;
  const int nt5 = pt.prm_torsion5_key.count();
  const int ntors = torsion_list.torsion_count;
  torsion_params.resize(ntors);
  const SmallRings rings;
  HeadingBlock undefined(" Undefined Torsional Parameters :",
                         " Type" + fmt::X(24) + "Atom Names" + fmt::X(24) + "Atom Classes");
  const Array1<int>& cls = atom_properties.atom_class;
  const Array1<int>& type = atom_table.atom_type;
  static const int levels[5][4] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 2, 2, 5}, {5, 2, 2, 3}, {5, 2, 2, 5}};

  for (int t = 1; t <= ntors; ++t) {
    const int i = torsion_list.torsion_atoms(1, t);
    const int j = torsion_list.torsion_atoms(2, t);
    const int k = torsion_list.torsion_atoms(3, t);
    const int l = torsion_list.torsion_atoms(4, t);
    if (!mmff_atom_in_tables(i) || !mmff_atom_in_tables(j) || !mmff_atom_in_tables(k) || !mmff_atom_in_tables(l))
      continue;
    auto flagged = [&m](int a, int b) { return m.pibond_as_given(std::min(a, b), std::max(a, b)); };
    const bool f_ij = flagged(i, j), f_jk = flagged(j, k), f_kl = flagged(k, l);
    const bool ring4 = rings.in_one(4, {i, j, k, l});
    const bool ring5 = rings.in_one(5, {i, j, k, l}) && (cls(i) == 1 || cls(j) == 1 || cls(k) == 1 || cls(l) == 1);
    auto both = [&m](int c) { return m.prop(4, c) != 0 && m.prop(7, c) != 0; };

    Folds f;
    bool done = false;      // the folds hold the torsion's values
    bool empirical = false;  // the empirical rule decides
    for (int pass = 1; pass <= 2 && !done && !empirical; ++pass) {
      const bool r4 = pass == 1 && ring4, r5 = pass == 1 && ring5;
      bool next_pass = false;
      for (int level = 1; level <= 5; ++level) {
        const int* lv = levels[level - 1];
        const ParamKey key = torsion_key(m.equiv(lv[0], type(i)), m.equiv(lv[1], type(j)), m.equiv(lv[2], type(k)),
                                         m.equiv(lv[3], type(l)));
        f = Folds();
        bool hit5 = false;
        if (r4) {
          const int e = pt.prm_torsion4_key.lookup(key);
          if (e != 0) {
            f = table_folds(ring4_fold, e);
            done = true;
            break;
          }
          if (level < 5) continue;
        }
        if (r5) {
          int e = 0;
          for (int entry : pt.prm_torsion5_key.entries(key))
            if (entry <= nt5) e = entry;
          if (e != 0) {
            f = table_folds(ring5_fold, e);
            hit5 = true;
          } else if (level < 5) {
            continue;
          } else {
            next_pass = true;
            break;
          }
        }
        // Torsion type from the flagged bonds.
        int tt = 0;
        if (f_ij && !both(cls(k))) tt = 2;
        else if (f_kl && !both(cls(j))) tt = 2;
        else if (f_jk) tt = 1;
        else if (hit5) {
          done = true;
          break;
        }
        int e = 0;
        if (tt == 0) e = pt.prm_torsion_key.find(key);
        else e = m.torsion_key(tt).find(key);
        if (e != 0) {
          f = table_folds(tt == 0 ? general_fold : tt == 1 ? type1_fold : type2_fold, e);
          done = true;
          break;
        }
        if (tt != 0 && hit5) {
          done = !f.any_missing();
          empirical = !done;
          break;
        }
        if (level < 5) continue;
        if (tt == 2) {
          const int e0 = pt.prm_torsion_key.find(key);
          if (e0 != 0) {
            f = table_folds(general_fold, e0);
            done = true;
            break;
          }
        }
        empirical = true;
        break;
      }
      if (!next_pass && !done) empirical = true;
    }

    if (empirical && !empirical_torsion(j, k, f_jk, f)) {
      report_undefined(undefined, term_switches.torsionterm, {i, j, k, l},
                       " " + fmt::pad("Torsion", 7) + fmt::X(4) + atom_label(i) + atom_label(j) + atom_label(k) +
                           atom_label(l) + fmt::X(5) + class_columns({cls(i), cls(j), cls(k), cls(l)}, 5));
      continue;
    }
    for (int fold = 1; fold <= 3; ++fold) {
      torsion_params.fold(fold)(1, t) = f.value[fold - 1][0];
      torsion_params.fold(fold)(2, t) = f.value[fold - 1][1];
    }
  }

  torsion_phase_cosines();
  if (ntors == 0) term_switches.torsionterm = false;
}

}  // namespace varnos
