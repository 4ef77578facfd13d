// Stretch-bend coupling terms: for each angle whose classes have a record, the
// angle, its two bonds and one constant for each bond.
#include <string>
#include <utility>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

void kstrbnd() {
  PrmStrbnd& ps = prm_strbnd;

  // Keyword-file records; the constants follow the key when it is reversed.
  AdditionalListing listing(" Additional Stretch-Bend Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(6) + "K(SB)-1" + fmt::X(5) + "K(SB)-2");
  for (const KeyRecord& r : key_records({"STRBND"})) {
    int ia = 0, ib = 0, ic = 0;
    double sb1 = 0.0, sb2 = 0.0;
    if (!read_valence_record("KSTRBND", r, {&ia, &ib, &ic}, {&sb1, &sb2}, 1)) continue;
    listing.line(fmt::X(4) + class_columns({ia, ib, ic}, 4) + fmt::X(2) + fmt::F(sb1, 12, 3) + fmt::F(sb2, 12, 3));
    if (angle_key_reversed(ia, ic)) std::swap(sb1, sb2);
    const int slot = ps.prm_strbnd_key.store(angle_key(ia, ib, ic));
    if (slot == 0) {
      table_full(" KSTRBND  --  Too many Stretch-Bend Interaction Parameters");
      continue;
    }
    ps.prm_strbnd_k(1, slot) = sb1;
    ps.prm_strbnd_k(2, slot) = sb2;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.strbndterm) return;
  const int n = ps.prm_strbnd_key.count();
  StrbndTerms& st = strbnd_terms;
  st.strbnd_count = 0;

  if (mmff94_rules()) {
    kstrbndmmff();
    return;
  }

  if (n != 0) {
    for (int i = 1; i <= angle_list.angle_count; ++i) {
      const int ia = angle_list.angle_atoms(1, i);
      const int ib = angle_list.angle_atoms(2, i);
      const int ic = angle_list.angle_atoms(3, i);
      const int ca = atom_properties.atom_class(ia);
      const int cb = atom_properties.atom_class(ib);
      const int cc = atom_properties.atom_class(ic);
      const int k = ps.prm_strbnd_key.lookup(angle_key(ca, cb, cc));
      if (k == 0) continue;
      const int t = ++st.strbnd_count;
      ensure_terms(st.strbnd_list, 3, t);
      ensure_terms(st.strbnd_k, 2, t);
      st.strbnd_list(1, t) = i;
      st.strbnd_list(2, t) = bond_between(ib, ia);
      st.strbnd_list(3, t) = bond_between(ib, ic);
      const bool reversed = angle_key_reversed(ca, cc);
      st.strbnd_k(1, t) = ps.prm_strbnd_k(reversed ? 2 : 1, k);
      st.strbnd_k(2, t) = ps.prm_strbnd_k(reversed ? 1 : 2, k);
    }
  }

  if (st.strbnd_count == 0) term_switches.strbndterm = false;
}

}  // namespace varnos
