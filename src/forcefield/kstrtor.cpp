// Stretch-torsion terms: for each torsion whose classes have a record, the
// torsion, its central bond and the constants of its 1-, 2- and 3-fold terms.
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

// Keyword-file records fill the parameter table first, and the torsion list is then matched
// against it by the classes of each torsion's four atoms. A match appends one term holding the
// torsion's index, its central bond and three constants copied from the table. The torsion list
// and the bonds must therefore exist before this runs with the term on.
void kstrtor() {
  PrmStrtors& ps = prm_strtors;

  AdditionalListing listing(" Additional Stretch-Torsion Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(7) + "1-Fold" + fmt::X(6) + "2-Fold" + fmt::X(6) +
                                "3-Fold");
  for (const KeyRecord& r : key_records({"STRTORS"})) {
    int ia = 0, ib = 0, ic = 0, id = 0;
    double bt1 = 0.0, bt2 = 0.0, bt3 = 0.0;
    if (!read_valence_record("KSTRTOR", r, {&ia, &ib, &ic, &id}, {&bt1, &bt2, &bt3}, 3)) continue;
    listing.line(" " + class_columns({ia, ib, ic, id}, 4) + " " + fmt::F(bt1, 12, 3) + fmt::F(bt2, 12, 3) +
                 fmt::F(bt3, 12, 3));
    const int slot = ps.prm_strtors_key.store(torsion_key(ia, ib, ic, id));
    // Slot 0 means the key was not stored, so the constants are dropped, though the record has
    // already been listed.
    if (slot == 0) {
      table_full(" KSTRTOR  --  Too many Stretch-Torsion Parameters");
      continue;
    }
    ps.prm_strtors_values(1, slot) = bt1;
    ps.prm_strtors_values(2, slot) = bt2;
    ps.prm_strtors_values(3, slot) = bt3;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.strtorterm) return;
  StrtorTerms& st = strtor_terms;
  st.strtor_count = 0;
  const KeyList& keys = ps.prm_strtors_key;
  if (keys.count() != 0) {
    const Array1<int>& cls = atom_properties.atom_class;
    for (int i = 1; i <= torsion_list.torsion_count; ++i) {
      const int ia = torsion_list.torsion_atoms(1, i);
      const int ib = torsion_list.torsion_atoms(2, i);
      const int ic = torsion_list.torsion_atoms(3, i);
      const int id = torsion_list.torsion_atoms(4, i);
      const ParamKey key = torsion_key(cls(ia), cls(ib), cls(ic), cls(id));
      int k = keys.lookup(key);
      if (k == 0) {
        const std::string s(key);
        // Characters 4 to 11 of the key hold the two central classes, so 0001000200030004 is
        // retried as 0000000200030000. A record with only one end open is not tried here, unlike
        // in ktors.
        k = keys.lookup("0000" + s.substr(4, 8) + "0000");
      }
      if (k == 0) continue;
      const int t = ++st.strtor_count;
      ensure_terms(st.strtor_list, 2, t);
      ensure_terms(st.strtor_k, 3, t);
      // The torsion's index is kept, not its atoms, so the term is valid only while the torsion
      // list keeps its order.
      st.strtor_list(1, t) = i;
      st.strtor_list(2, t) = bond_between(ib, ic);
      for (int j = 1; j <= 3; ++j) st.strtor_k(j, t) = ps.prm_strtors_values(j, k);
    }
  }

  // An empty table or no match leaves the count at zero and turns the term off.
  if (st.strtor_count == 0) term_switches.strtorterm = false;
}

}  // namespace varnos
