// Pi-orbital torsion terms: a twist about every bond between two trivalent
// atoms whose classes have a record, measured through the two further atoms on
// each side.
#include <string>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

void kpitors() {
  PrmPitors& pp = prm_pitors;

  AdditionalListing listing(" Additional Pi-Orbital Torsion Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(7) + "2-Fold");
  for (const KeyRecord& r : key_records({"PITORS"})) {
    int ia = 0, ib = 0;
    double tp = 0.0;
    if (!read_valence_record("KPITORS", r, {&ia, &ib}, {&tp}, 1)) continue;
    listing.line(fmt::X(6) + class_columns({ia, ib}, 4) + fmt::X(4) + fmt::F(tp, 12, 3));
    const int slot = pp.prm_pitors_key.store(pair_key(ia, ib));
    if (slot == 0) {
      table_full(" KPITORS  --  Too many Pi-Orbital Torsion Parameters");
      continue;
    }
    pp.prm_pitors_k(slot) = tp;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.pitorsterm) return;
  PitorsTerms& pt = pitors_terms;
  pt.pitors_count = 0;
  if (pp.prm_pitors_key.count() == 0) return;
  const Array1<int>& cls = atom_properties.atom_class;
  // The two atoms bonded to x other than y, in 1-2 list order, into slots s and s + 1.
  auto others = [](int x, int y, int t, int s) {
    for (int k = 1; k <= 3; ++k) {
      const int j = connectivity.list_12(k, x);
      if (j != y) pitors_terms.pitors_list(s++, t) = j;
    }
  };
  for (int i = 1; i <= bond_list.bond_count; ++i) {
    const int ia = bond_list.bond_atoms(1, i);
    const int ib = bond_list.bond_atoms(2, i);
    if (connectivity.count_12(ia) != 3 || connectivity.count_12(ib) != 3) continue;
    const int k = pp.prm_pitors_key.lookup(pair_key(cls(ia), cls(ib)));
    if (k == 0) continue;
    const int t = ++pt.pitors_count;
    ensure_terms(pt.pitors_list, 6, t);
    ensure_terms(pt.pitors_k, t);
    others(ia, ib, t, 1);
    pt.pitors_list(3, t) = ia;
    pt.pitors_list(4, t) = ib;
    others(ib, ia, t, 5);
    pt.pitors_k(t) = pp.prm_pitors_k(k);
  }
  // The switch stays as it is, also without terms.
}

}  // namespace varnos
