// Urey-Bradley terms: for each angle whose classes have a record, a term on the
// distance between the angle's two end atoms.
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

// Keyword-file records are stored by their three classes, and each angle then looks up its own
// classes in that table. A match appends a term with the angle's three atoms and copies of the
// force constant and distance. The angle list must be complete before this runs with the term on.
void kurey() {
  PrmUrey& pu = prm_urey;

  AdditionalListing listing(" Additional Urey-Bradley Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(8) + "K(UB)" + fmt::X(5) + "Distance");
  for (const KeyRecord& r : key_records({"UREYBRAD"})) {
    int ia = 0, ib = 0, ic = 0;
    double bb = 0.0, tt = 0.0;
    if (!read_valence_record("KUREY", r, {&ia, &ib, &ic}, {&bb, &tt}, 2)) continue;
    listing.line(fmt::X(4) + class_columns({ia, ib, ic}, 4) + fmt::X(2) + fmt::F(bb, 12, 3) + fmt::F(tt, 12, 4));
    const int slot = pu.prm_urey_key.store(angle_key(ia, ib, ic));
    // The constants share the key's slot number, so without a slot there is nowhere to put them
    // and the record is skipped.
    if (slot == 0) {
      table_full(" KUREY  --  Too many Urey-Bradley Interaction Parameters");
      continue;
    }
    pu.prm_urey_k(slot) = bb;
    pu.prm_urey_distance(slot) = tt;
  }

  // The values serve the terms that are on; the records are read all the same.
  if (!term_switches.ureyterm) return;
  UreyTerms& ut = urey_terms;
  // Resetting the count makes a repeated call rebuild the list from term 1 instead of appending to
  // it.
  ut.urey_count = 0;
  if (pu.prm_urey_key.count() != 0) {
    for (int i = 1; i <= angle_list.angle_count; ++i) {
      const int ia = angle_list.angle_atoms(1, i);
      const int ib = angle_list.angle_atoms(2, i);
      const int ic = angle_list.angle_atoms(3, i);
      const Array1<int>& cls = atom_properties.atom_class;
      const int k = pu.prm_urey_key.lookup(angle_key(cls(ia), cls(ib), cls(ic)));
      // There is no wildcard retry, so an angle without a record for its classes gets no term and
      // no message.
      if (k == 0) continue;
      const int t = ++ut.urey_count;
      ensure_terms(ut.urey_list, 3, t);
      ensure_terms(ut.urey_k, t);
      ensure_terms(ut.urey_distance, t);
      ut.urey_list(1, t) = ia;
      // The middle atom is stored too, although the distance runs between the first and third.
      ut.urey_list(2, t) = ib;
      ut.urey_list(3, t) = ic;
      ut.urey_k(t) = pu.prm_urey_k(k);
      ut.urey_distance(t) = pu.prm_urey_distance(k);
    }
  }

  if (ut.urey_count == 0) term_switches.ureyterm = false;
}

}  // namespace varnos
