// Out-of-plane bending terms at trivalent centres: one per angle whose fourth
// atom (the centre's third neighbour) is bent out of the angle's plane.  The
// angles that receive a term take the in-plane bending form; the angles that
// cannot have one get their centre as fourth atom.
#include <string>
#include <vector>

#include "forcefield/assignment_frame.h"
#include "forcefield/fold_records.h"
#include "forcefield/mechanic.h"
#include "forcefield/mmff_rules.h"
#include "forcefield/param_tables.h"
#include "forcefield/valence_params.h"
#include "frame/format.h"
#include "frame/sizes.h"
#include "frame/text.h"
#include "system/atom_properties.h"
#include "system/term_switches.h"
#include "system/topology.h"

namespace varnos {

void kopbend() {
  PrmAngle& pa = prm_angle;
  KeyList& keys = pa.prm_opbend_key;

  AdditionalListing listing(" Additional Out-of-Plane Bend Parameters :",
                            fmt::X(5) + "Atom Classes" + fmt::X(19) + "K(OPB)");
  for (const KeyRecord& r : key_records({"OPBEND"})) {
    int ia = 0, ib = 0, ic = 0, id = 0;
    double fopb = 0.0;
    if (!read_valence_record("KOPBEND", r, {&ia, &ib, &ic, &id}, {&fopb}, 1)) continue;
    listing.line(fmt::X(4) + class_columns({ia, ib, ic, id}, 4) + fmt::X(10) + fmt::F(fopb, 12, 3));
    const int slot = keys.store(last_pair_key(ia, ib, ic, id));
    if (slot == 0) {
      table_full(" KOPBEND --  Too many Out-of-Plane Angle Bending Parameters");
      continue;
    }
    pa.prm_opbend_k(slot) = fopb;
  }

  // The values serve the terms that are on; the records are read all the same.
  const TermSwitches& ts = term_switches;
  if (!(ts.angleterm || ts.opbendterm)) return;
  const int n = keys.count();
  OpbendTerms& ot = opbend_terms;
  ot.opbend_count = 0;

  if (mmff94_rules()) {
    kopbendmmff();
    return;
  }

  if (n != 0) {
    // Classes that are the centre of some entry.
    std::vector<bool> centre(MAXCLASS + 1, false);
    for (int k = 1; k <= n; ++k) {
      const int c = number(std::string_view(keys(k)).substr(4, 4));
      if (c >= 1 && c <= MAXCLASS) centre[c] = true;
    }
    HeadingBlock undefined(" Undefined Out-of-Plane Bend Parameters :",
                           " Type" + fmt::X(24) + "Atom Names" + fmt::X(24) + "Atom Classes");
    const Array1<int>& cls = atom_properties.atom_class;
    for (int i = 1; i <= angle_list.angle_count; ++i) {
      const int ia = angle_list.angle_atoms(1, i);
      const int ib = angle_list.angle_atoms(2, i);
      const int ic = angle_list.angle_atoms(3, i);
      const int id = angle_list.angle_atoms(4, i);
      const int cb = cls(ib);
      if (cb < 1 || cb > MAXCLASS || !centre[cb] || connectivity.count_12(ib) != 3) {
        angle_list.angle_atoms(4, i) = ib;
        continue;
      }
      const int ca = cls(ia), cc = cls(ic), cd = cls(id);
      int k = keys.lookup(last_pair_key(cd, cb, ca, cc));
      if (k == 0) k = keys.lookup(written_key(cd, cb, 0, 0));
      if (k == 0) k = keys.lookup(written_key(0, cb, 0, 0));
      if (k != 0) {
        const int t = ++ot.opbend_count;
        ensure_terms(ot.opbend_list, t);
        ensure_terms(ot.opbend_k, t);
        ot.opbend_list(t) = i;
        ot.opbend_k(t) = pa.prm_opbend_k(k);
        continue;
      }
      report_undefined(undefined, term_switches.opbendterm, {ia, ib, ic, id},
                       " Angle-OP" + fmt::X(3) + atom_label(id) + atom_label(ib) + atom_label(ia) + atom_label(ic) +
                           fmt::X(5) + class_columns({cd, cb, ca, cc}, 5),
                       false);
    }
  }

  // Angles with an out-of-plane term bend in the plane of their centre.
  Array1<std::string>& kind = angle_params.angle_kind;
  for (int t = 1; t <= ot.opbend_count; ++t) {
    const int i = ot.opbend_list(t);
    if (i <= kind.size() && kind(i) == "HARMONIC") kind(i) = "IN-PLANE";
  }

  if (ot.opbend_count == 0) term_switches.opbendterm = false;
}

}  // namespace varnos
