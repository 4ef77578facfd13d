// Improper dihedral terms at trivalent centres: one term for every ordering
// of the three neighbours that matches an entry (the constant shared among
// the orderings that give the same key), else three terms at a third of the
// constant from a wildcard entry.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/trivalent_centres.h"
#include "forcefield/valence_params.h"
#include "frame/fatal.h"
#include "frame/format.h"
#include "frame/io.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

namespace {

void add_improp(int a, int b, int c, int d, double k, double ideal) {
  ImpropTerms& it = improp_terms;
  const int t = ++it.improp_count;
  if (t > MAXIMPROP) {
    write_message(" KIMPROP  --  Too many Improper Dihedral Angle Terms");
    fatalstop();
  }
  ensure_terms(it.improp_list, 4, t);
  ensure_terms(it.improp_k, t);
  ensure_terms(it.improp_ideal, t);
  it.improp_list(1, t) = a;
  it.improp_list(2, t) = b;
  it.improp_list(3, t) = c;
  it.improp_list(4, t) = d;
  it.improp_k(t) = k;
  it.improp_ideal(t) = ideal;
}

}  // namespace

void kimprop() {
  PrmImproper& pi = prm_improper;
  KeyList& keys = pi.prm_improper_key;

  AdditionalListing listing(" Additional Improper Dihedral Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(20) + "K(ID)" + fmt::X(7) + "Angle");
  for (const KeyRecord& r : key_records({"IMPROPER"})) {
    int ia = 0, ib = 0, ic = 0, id = 0;
    double dk = 0.0, vd = 0.0;
    // Without an ideal angle the centre is planar (0).
    if (!read_valence_record("KIMPROP", r, {&ia, &ib, &ic, &id}, {&dk, &vd}, 1)) continue;
    listing.line(fmt::X(4) + class_columns({ia, ib, ic, id}, 4) + fmt::X(10) + fmt::F(dk, 12, 3) + fmt::F(vd, 12, 3));
    const int slot = keys.store(written_key(ia, ib, ic, id));
    if (slot == 0) {
      table_full(" KIMPROP  --  Too many Improper Dihedral Parameters");
      continue;
    }
    pi.prm_improper_k(slot) = dk;
    pi.prm_improper_ideal(slot) = vd;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.impropterm) return;
  ImpropTerms& it = improp_terms;
  it.improp_count = 0;
  const int n = keys.count();
  if (n != 0) {
    // The orderings of the neighbours p, q, r, in the order they are tried;
    // the centre comes first in the key and in the term.
    static constexpr int kOrder[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for_each_trivalent_centre([&](const TrivalentCentre& tc) {
      const int x = tc.centre;
      const int X = tc.centre_class;
      const double s = tc.symmetry();
      const auto hits = ordered_matches(keys, tc, kOrder, [X](int c1, int c2, int c3) {
        return written_key(X, c1, c2, c3);
      });
      for (const auto& [k, o] : hits) {
        const int* p = kOrder[o];
        add_improp(x, tc.atom[p[0]], tc.atom[p[1]], tc.atom[p[2]], pi.prm_improper_k(k) * (1.0 / s),
                   pi.prm_improper_ideal(k));
      }
      if (!hits.empty()) return;
      // Wildcards: one neighbour given, then the centre alone.
      for (int k : wildcard_matches(keys, tc, [X](int c) { return written_key(X, c, 0, 0); })) {
        const double kk = pi.prm_improper_k(k) * 0.3333333333333333;
        const double ideal = pi.prm_improper_ideal(k);
        add_improp(x, tc.atom[0], tc.atom[1], tc.atom[2], kk, ideal);
        add_improp(x, tc.atom[1], tc.atom[2], tc.atom[0], kk, ideal);
        add_improp(x, tc.atom[2], tc.atom[0], tc.atom[1], kk, ideal);
      }
    });
  }

  if (it.improp_count == 0) term_switches.impropterm = false;
}

}  // namespace varnos
